/*
 * Registers a log sink when built and removes it when destroyed, so each engine log line reaches
 * liblog in between.
 */
#include "kestro/backends/android/platform_log.h"

#include <android/log.h>

#include "kestro/platform/engine/log.h"

namespace kestro::backends::android {

using engine::LogLevel;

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
    : tag_(std::move(tag)), token_(engine::AddLogSink([this](const engine::LogLine& line) {
          __android_log_write(PriorityOf(line.level), tag_.c_str(), line.text.c_str());
      })) {}

// The sink's lambda captures this and reads tag_, so it has to be unregistered before the object
// goes.
PlatformLog::~PlatformLog() { engine::RemoveLogSink(token_); }

}  // namespace kestro::backends::android
