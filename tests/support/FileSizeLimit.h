#pragma once

#include <csignal>

#include <sys/resource.h>

// A file-size limit of the process stands in for a disk that fills up: a write beyond it fails midway (a short
// write, then EFBIG, as a full disk gives a short write, then ENOSPC).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &_before);
        _handler = signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = _before;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &_before);
        signal(SIGXFSZ, _handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit _before {};
    void (*_handler)(int) = nullptr;
};
