#pragma once

// A full disk for the length of a scope: files of this process cannot grow
// beyond `bytes` (RLIMIT_FSIZE), and writes past that fail with EFBIG instead
// of raising SIGXFSZ. Works for root too, unlike permissions.

#include <csignal>
#include <sys/resource.h>

namespace brindlex::test {

class WriteLimit {
public:
    explicit WriteLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~WriteLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    WriteLimit(const WriteLimit&) = delete;
    WriteLimit& operator=(const WriteLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

} // namespace brindlex::test
