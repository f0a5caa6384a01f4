// The first failure of a run of accesses that goes on past a failure.
#ifndef ZEL_FIRST_FAILURE_H
#define ZEL_FIRST_FAILURE_H

#include "zel_status.h"

namespace zel {

// Keeps the first status of the run that is not success; success while every
// access succeeded.
class FirstFailure {
public:
    void Add(STATUS_CODE status)
    {
        if (status_ == ZEL_SUCCESS)
            status_ = status;
    }
    STATUS_CODE status() const { return status_; }

private:
    STATUS_CODE status_ = ZEL_SUCCESS;
};

} // namespace zel

#endif
