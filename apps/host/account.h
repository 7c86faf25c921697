#pragma once

#include <ostream>
#include <string>

namespace kestro::host {

// The readable account of a run. Every line is flushed as it is written, so a reader at the
// other end of a pipe sees each one when it happens.
class Account {
public:
    explicit Account(std::ostream* out) : out_(out) {}

    // A line stamped with the virtual time it happened at.
    void Say(double t, const std::string& text);
    // A line without a time (what the run serves, the files it wrote).
    void Note(const std::string& text);

private:
    std::ostream* out_;
};

}  // namespace kestro::host
