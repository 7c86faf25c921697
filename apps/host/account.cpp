/*
 * Writes plain or time-stamped lines to the given stream, and drops them when it is null.
 */
#include "host/account.h"

#include <cstdio>

namespace kestro::host {

void Account::Say(double t, const std::string& text) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "[%7.2fs] ", t);
    Note(stamp + text);
}

void Account::Note(const std::string& text) {
    if (out_) *out_ << text << std::endl;
}

}  // namespace kestro::host
