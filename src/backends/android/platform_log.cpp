#include "kestro/backends/android/platform_log.h"

#include <android/log.h>

#include "kestro/platform/engine/log.h"

namespace kestro::engine {
namespace {

int PriorityOf(LogLevel level) {
    switch (level) {
        case LogLevel::Warning: return ANDROID_LOG_WARN;
        case LogLevel::Error: return ANDROID_LOG_ERROR;
        case LogLevel::Info: break;
    }
    return ANDROID_LOG_INFO;
}

}  // namespace

PlatformLog::PlatformLog(std::string tag)
    : tag_(std::move(tag)), token_(AddLogSink([this](const LogLine& line) {
          __android_log_write(PriorityOf(line.level), tag_.c_str(), line.text.c_str());
      })) {}

PlatformLog::~PlatformLog() { RemoveLogSink(token_); }

}  // namespace kestro::engine
