// A stand-in for a kernel that offers a PF's VF count file: every write is
// recorded, and while a driver is bound to the PF the count is handed to
// `apply`, which switches the VFs as that kernel would; without a driver the
// write is refused.
#ifndef ZKT_TESTS_ZEL_KERNEL_VF_COUNT_SUPPORT_H
#define ZKT_TESTS_ZEL_KERNEL_VF_COUNT_SUPPORT_H

#include <stdlib.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "os_platform.h"
#include "sim/core/machine.h"

namespace zkt::test {

class KernelVfCountFile final : public zel::os::Sysfs {
public:
    KernelVfCountFile(zkt::sim::SimFunction &pf, std::function<void(u32 count)> apply)
        : base_(zel::os::CurrentSysfs()), pf_(pf), apply_(std::move(apply)),
          path_("bus/pci/devices/" + pf.address().ToString() + "/sriov_numvfs")
    {
        zel::os::SetSysfs(this);
    }
    ~KernelVfCountFile() override { zel::os::SetSysfs(&base_); }
    KernelVfCountFile(const KernelVfCountFile &) = delete;
    KernelVfCountFile &operator=(const KernelVfCountFile &) = delete;

    bool List(const std::string &path, std::vector<std::string> *names) override { return base_.List(path, names); }
    bool Accessible(const std::string &path, bool write) override
    {
        return path == path_ || base_.Accessible(path, write);
    }
    std::unique_ptr<zel::os::SysfsFile> Open(const std::string &path, bool write) override
    {
        return path == path_ ? std::make_unique<File>(*this) : base_.Open(path, write);
    }
    std::vector<u32> writes;

private:
    struct File final : zel::os::SysfsFile {
        explicit File(KernelVfCountFile &owner) : owner_(owner) {}
        bool Size(u64 *size) override
        {
            *size = 4096;
            return true;
        }
        long ReadAt(u64, void *, size_t) override { return 0; }
        long WriteAt(u64, const void *data, size_t length) override
        {
            const u32 count = (u32)strtoul(std::string(static_cast<const char *>(data), length).c_str(), nullptr, 10);
            owner_.writes.push_back(count);
            if (owner_.pf_.os_driver().empty())
                return -1; // no driver to configure the VFs
            owner_.apply_(count);
            return (long)length;
        }
        KernelVfCountFile &owner_;
    };
    zel::os::Sysfs &base_;
    zkt::sim::SimFunction &pf_;
    std::function<void(u32)> apply_;
    std::string path_;
};

} // namespace zkt::test

#endif
