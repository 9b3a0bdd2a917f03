#pragma once
// A directory's lock taken by the test itself, as another dvpack run would
// hold it: flock on the directory.

#include <string>

namespace e2e {

class HeldLock {
public:
    explicit HeldLock(const std::string& dir);
    ~HeldLock() { release(); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

    bool held() const { return fd_ >= 0; }
    void release();

private:
    int fd_ = -1;
};

}  // namespace e2e
