#pragma once

#include <string>

namespace kestro::backends::android {

// Sends every line of the module's log to Android's platform log (liblog) under one tag, as
// long as it lives: info, warning and error lines at the platform's matching priorities.
class PlatformLog {
public:
    explicit PlatformLog(std::string tag);
    ~PlatformLog();
    PlatformLog(const PlatformLog&) = delete;
    PlatformLog& operator=(const PlatformLog&) = delete;

private:
    std::string tag_;
    int token_;
};

}  // namespace kestro::backends::android
