// A loopback transport for the iWARP virtual channel: messages between one
// PF device and its VF devices are queued and delivered to the receiving
// device's handler when a VF waits (or the test pumps); the PF's deferred
// work and its HMC-function commands are queued and run on demand, the
// commands completing with the next HMC function index (from 16) or with an
// error. Every message the PF sends is also kept for inspection.
#ifndef ZKT_TESTS_ZEL_MODULE5_IWARP_VCHNL_LOOPBACK_H
#define ZKT_TESTS_ZEL_MODULE5_IWARP_VCHNL_LOOPBACK_H

#include <string.h>

#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "zel/adapters/module5/ulviw_vchnl.h"

namespace zkt::test {

class VchnlLoopback {
public:
    struct Message {
        ulviw_sc_dev *to;
        u32 vf_id;
        std::vector<u8> bytes;
    };
    // A response the PF sent, decoded.
    struct Response {
        u32 vf_id;
        u64 ctx;
        u16 length;
        s16 status;
        std::vector<u8> payload;
    };

    VchnlLoopback()
    {
        current_ = this;
        ulviw_vchnl_set_transport_hooks(&kHooks);
    }
    ~VchnlLoopback()
    {
        ulviw_vchnl_set_transport_hooks(nullptr);
        current_ = nullptr;
    }

    // Installs the loopback's hooks again (after a test took them away).
    void Connect() { ulviw_vchnl_set_transport_hooks(&kHooks); }
    void SetPf(ulviw_sc_dev *pf) { pf_ = pf; }
    void AddVf(ulviw_sc_dev *vf, u32 vf_id) { vf_ids_[vf] = vf_id; }

    // Delivers queued messages; with run_deferred, also the queued work and
    // commands, until nothing is left.
    void Pump()
    {
        for (;;) {
            if (!messages_.empty()) {
                Message message = std::move(messages_.front());
                messages_.pop_front();
                message.to->vchnl_recv(message.to, message.vf_id, message.bytes.data(), (u16)message.bytes.size());
                continue;
            }
            if (run_deferred && RunOneDeferred())
                continue;
            return;
        }
    }
    // Runs the oldest queued HMC-function command or work item; false when
    // none is queued.
    bool RunOneDeferred()
    {
        if (!commands_.empty()) {
            ulviw_hmc_fcn_info command = commands_.front();
            commands_.pop_front();
            ulviw_ccq_cqe_info cqe = {};
            cqe.error = fail_fcn_command;
            cqe.maj_err_code = fail_fcn_command ? 0x1234 : 0;
            cqe.op_ret_val = fail_fcn_command ? 0 : next_fcn++;
            command.callback_fcn(pf_, command.cqp_callback_param, &cqe);
            return true;
        }
        if (!work_.empty()) {
            ulviw_virtchnl_work_info work = work_.front();
            work_.pop_front();
            work.callback_fcn(work.worker_vf_dev);
            return true;
        }
        return false;
    }

    // Hands a raw request from VF vf_id to the PF's receive handler.
    ulviw_status Inject(u32 vf_id, const std::vector<u8> &bytes)
    {
        std::vector<u8> copy = bytes;
        return pf_->vchnl_recv(pf_, vf_id, copy.data(), (u16)copy.size());
    }

    std::vector<Response> responses;
    std::deque<ulviw_virtchnl_work_info> work_;
    std::vector<u32> work_slots;
    std::deque<ulviw_hmc_fcn_info> commands_;
    bool run_deferred = true;
    bool fail_fcn_command = false;
    ulviw_status fcn_command_status = ULVIW_SUCCESS;
    ulviw_status vf_send_status = ULVIW_SUCCESS;
    ulviw_status pf_send_status = ULVIW_SUCCESS;
    u16 next_fcn = 16;
    // Runs once at the start of the next wait, before anything is delivered.
    std::function<void()> during_wait;
    // Rewrites a response before it reaches its VF.
    std::function<void(std::vector<u8> &)> rewrite_response;

private:
    static ulviw_status Send(ulviw_sc_dev *dev, u32 vf_id, u8 *msg, u16 len)
    {
        VchnlLoopback &self = *current_;
        std::vector<u8> bytes(msg, msg + len);
        if (dev == self.pf_) {
            if (self.pf_send_status)
                return self.pf_send_status;
            Response response = {};
            response.vf_id = vf_id;
            memcpy(&response.ctx, msg, 8);
            memcpy(&response.length, msg + 8, 2);
            memcpy(&response.status, msg + 10, 2);
            response.payload.assign(msg + ULVIW_VCHNL_HEADER_SIZE, msg + len);
            self.responses.push_back(response);
            for (const auto &[vf, id] : self.vf_ids_) {
                if (id != vf_id)
                    continue;
                if (self.rewrite_response)
                    self.rewrite_response(bytes);
                self.messages_.push_back({vf, vf_id, bytes});
            }
            return ULVIW_SUCCESS;
        }
        if (self.vf_send_status)
            return self.vf_send_status;
        self.messages_.push_back({self.pf_, self.vf_ids_.at(dev), bytes});
        return ULVIW_SUCCESS;
    }
    static ulviw_status Wait(ulviw_sc_dev *)
    {
        VchnlLoopback &self = *current_;
        if (self.during_wait) {
            auto once = std::move(self.during_wait);
            self.during_wait = nullptr;
            once();
        }
        self.Pump();
        return ULVIW_SUCCESS;
    }
    static void Spawn(ulviw_sc_dev *, ulviw_virtchnl_work_info *work, u32 slot)
    {
        current_->work_.push_back(*work);
        current_->work_slots.push_back(slot);
    }
    static ulviw_status Command(ulviw_sc_dev *, ulviw_hmc_fcn_info *info)
    {
        if (current_->fcn_command_status)
            return current_->fcn_command_status;
        current_->commands_.push_back(*info);
        return ULVIW_SUCCESS;
    }

public:
    static ulviw_status SendHandler(ulviw_sc_dev *dev, u32 vf_id, u8 *msg, u16 len)
    {
        return Send(dev, vf_id, msg, len);
    }

private:
    static constexpr ulviw_vchnl_transport_hooks kHooks = {Wait, Spawn, Command};
    static inline VchnlLoopback *current_ = nullptr;
    ulviw_sc_dev *pf_ = nullptr;
    std::map<ulviw_sc_dev *, u32> vf_ids_;
    std::deque<Message> messages_;
};

} // namespace zkt::test

#endif
