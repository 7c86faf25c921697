#pragma once

namespace kestro::platform::json {

// What a record says about one of its fields, for the documents' reference and schemas: what
// it means, and whether the module reads it (a field can be carried and never read).
struct FieldNote {
    constexpr FieldNote() = default;
    constexpr FieldNote(const char* text) : meaning(text) {}
    constexpr FieldNote(const char* text, bool isRead) : meaning(text), read(isRead) {}
    const char* meaning = "";
    bool read = true;
};

// The note of a field the module maps and never reads.
constexpr FieldNote Unread(const char* meaning) { return {meaning, false}; }

}  // namespace kestro::platform::json
