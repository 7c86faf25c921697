#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "kestro/platform/json/field_note.h"

// Typed records mapped from JSON documents. A record declares its fields once:
//
//   struct checkpoint {
//       std::string name;
//       int order = 0;
//       template <class F> void Fields(F& f) { f("name", name, Unread("its name")); f("order", order, "its place"); }
//   };
//
// The third argument, a FieldNote, is optional; the schemas and the reference are made from it.
// Keys are the exact field names; unknown keys are ignored (and listed); an absent key or a
// JSON null keeps the field's initial value; std::optional fields stay empty ("no value", as
// opposed to an empty text). A value of the wrong type leaves its field at its initial value
// (a list item of the wrong type is left out of its list) and is listed with its JSON path; the
// rest of the document is still mapped. Only a body that is not a JSON object fails.
namespace kestro::platform::json {

struct MapResult {
    bool ok = true;
    std::string error;                     // "$: not valid JSON at line 3, column 7: ..."
    std::vector<std::string> unknownKeys;  // JSON paths of keys no field matched
    // Per unknown key, same index: its record's nearest key, or empty (always empty unless the
    // mapping was asked to suggest keys).
    std::vector<std::string> closestKeys;
    std::vector<std::string> typeErrors;  // "$.markers[0].id: expected an integer, got a string"

    explicit operator bool() const { return ok; }
};

struct MapOptions {
    // Suggest the nearest known key for the first this many unknown keys. Off by default: the
    // comparison costs time a tool can spend and the module need not.
    std::size_t suggestKeys = 0;
};

// The name among `known` that `key` most likely misspells (letter case, a few letters added,
// dropped, changed or swapped), or empty when none is close.
std::string ClosestKey(std::string_view key, const std::vector<std::string>& known);

namespace detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
// Objects read as maps from their keys to values of one kind.
template <class T>
struct IsStringMap : std::false_type {};
template <class V>
struct IsStringMap<std::map<std::string, V>> : std::true_type {};
template <class T>
struct IsVariant : std::false_type {};
template <class... Ts>
struct IsVariant<std::variant<Ts...>> : std::true_type {};

inline const char* KindName(const nlohmann::json& j) {
    switch (j.type()) {
        case nlohmann::json::value_t::null: return "null";
        case nlohmann::json::value_t::object: return "an object";
        case nlohmann::json::value_t::array: return "an array";
        case nlohmann::json::value_t::string: return "a string";
        case nlohmann::json::value_t::boolean: return "a boolean";
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned: return "an integer";
        case nlohmann::json::value_t::number_float: return "a number";
        default: return "an unsupported value";
    }
}

// The Fail functions return false: "the value was not taken".
struct Context {
    MapResult* result;
    std::size_t suggestionsLeft = 0;
    bool Fail(const std::string& path, const std::string& expected, const nlohmann::json& got) {
        result->typeErrors.push_back(path + ": expected " + expected + ", got " + KindName(got));
        return false;
    }
    bool FailOutOfRange(const std::string& path, const std::string& expected, const nlohmann::json& got) {
        result->typeErrors.push_back(path + ": expected " + expected + ", got " + got.dump());
        return false;
    }
};

template <class T>
std::string IntegerRange() {
    using Limits = std::numeric_limits<T>;
    return "an integer from " + std::to_string(+Limits::min()) + " to " + std::to_string(+Limits::max());
}

// Whole numbers only, and only those T can hold: a silent wrap-around would be a wrong value.
template <class T>
bool ReadInteger(const nlohmann::json& j, T& out) {
    using Limits = std::numeric_limits<T>;
    if (j.is_number_unsigned()) {
        const auto v = j.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(Limits::max())) return false;
        out = static_cast<T>(v);
        return true;
    }
    if (j.is_number_integer()) {
        const auto v = j.get<std::int64_t>();
        if constexpr (std::is_signed_v<T>) {
            if (v < static_cast<std::int64_t>(Limits::min()) || v > static_cast<std::int64_t>(Limits::max()))
                return false;
        } else {
            if (v < 0 || static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(Limits::max())) return false;
        }
        out = static_cast<T>(v);
        return true;
    }
    // 3.0 is still an integer to a JSON writer that prints every number as a float.
    const double d = j.get<double>();
    const double upper = std::ldexp(1.0, Limits::digits);
    const double lower = std::is_signed_v<T> ? -upper : 0.0;
    if (!(d >= lower && d < upper)) return false;
    out = static_cast<T>(d);
    return true;
}

// Returns whether the value had the field's kind and was taken; a record is taken even when
// some of its own fields were not.
template <class T>
bool ReadValue(const nlohmann::json& j, T& out, const std::string& path, Context& ctx);

template <class Rec>
struct Reader {
    const nlohmann::json& object;
    const std::string& path;
    Context& ctx;
    template <class T>
    void operator()(const char* key, T& field, FieldNote = {}) {
        auto it = object.find(key);
        if (it == object.end() || it->is_null()) return;
        ReadValue(*it, field, path + "." + key, ctx);
    }
};

struct KeyCollector {
    std::vector<std::string> keys;
    template <class T>
    void operator()(const char* key, T&, FieldNote = {}) {
        keys.emplace_back(key);
    }
};

template <class T>
bool ReadRecord(const nlohmann::json& j, T& out, const std::string& path, Context& ctx) {
    if (!j.is_object()) return ctx.Fail(path, "an object", j);
    Reader<T> reader{j, path, ctx};
    out.Fields(reader);
    KeyCollector known;
    out.Fields(known);
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool matched = false;
        for (const auto& k : known.keys) matched = matched || k == it.key();
        if (matched) continue;
        ctx.result->unknownKeys.push_back(path + "." + it.key());
        const bool suggest = ctx.suggestionsLeft > 0;
        ctx.suggestionsLeft -= suggest ? 1 : 0;
        ctx.result->closestKeys.push_back(suggest ? ClosestKey(it.key(), known.keys) : std::string());
    }
    return true;
}

// Whether a JSON value is of the kind a field of type T holds, and that kind in words.
template <class T>
bool IsKindOf(const nlohmann::json& j) {
    if constexpr (std::is_same_v<T, bool>) return j.is_boolean();
    else if constexpr (std::is_same_v<T, std::string>) return j.is_string();
    else if constexpr (std::is_integral_v<T>)
        return j.is_number_integer() || (j.is_number_float() && std::trunc(j.get<double>()) == j.get<double>());
    else if constexpr (std::is_floating_point_v<T>) return j.is_number();
    else if constexpr (IsVector<T>::value) return j.is_array();
    else return j.is_object();
}
template <class T>
const char* KindOf() {
    if constexpr (std::is_same_v<T, bool>) return "true or false";
    else if constexpr (std::is_same_v<T, std::string>) return "a string";
    else if constexpr (std::is_integral_v<T>) return "an integer";
    else if constexpr (std::is_floating_point_v<T>) return "a number";
    else if constexpr (IsVector<T>::value) return "an array";
    else return "an object";
}

// A variant takes the first alternative whose kind the value has.
template <class V, std::size_t I = 0>
bool ReadAlternative(const nlohmann::json& j, V& out, const std::string& path, Context& ctx) {
    if constexpr (I == std::variant_size_v<V>) {
        std::string kinds;
        [&]<std::size_t... K>(std::index_sequence<K...>) {
            ((kinds += (K == 0                  ? ""
                        : K + 1 == sizeof...(K) ? " or "
                                                : ", ") +
                       std::string(KindOf<std::variant_alternative_t<K, V>>())),
             ...);
        }
        (std::make_index_sequence<std::variant_size_v<V>>{});
        return ctx.Fail(path, kinds, j);
    } else {
        using A = std::variant_alternative_t<I, V>;
        if (!IsKindOf<A>(j)) return ReadAlternative<V, I + 1>(j, out, path, ctx);
        A value{};
        if (!ReadValue(j, value, path, ctx)) return false;
        out = std::move(value);
        return true;
    }
}

template <class T>
bool ReadValue(const nlohmann::json& j, T& out, const std::string& path, Context& ctx) {
    if constexpr (std::is_same_v<T, bool>) {
        if (!j.is_boolean()) return ctx.Fail(path, "true or false", j);
        out = j.get<bool>();
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!j.is_string()) return ctx.Fail(path, "a string", j);
        out = j.get<std::string>();
    } else if constexpr (std::is_integral_v<T>) {
        if (!j.is_number()) return ctx.Fail(path, "an integer", j);
        if (j.is_number_float() && std::trunc(j.get<double>()) != j.get<double>()) {
            return ctx.Fail(path, "an integer", j);
        }
        if (!ReadInteger(j, out)) return ctx.FailOutOfRange(path, IntegerRange<T>(), j);
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!j.is_number()) return ctx.Fail(path, "a number", j);
        const double d = j.get<double>();
        if (std::abs(d) > static_cast<double>(std::numeric_limits<T>::max())) {
            return ctx.FailOutOfRange(path, "a number within the field's range", j);
        }
        out = static_cast<T>(d);
    } else if constexpr (IsOptional<T>::value) {
        typename T::value_type value{};
        if (!ReadValue(j, value, path, ctx)) return false;
        out = std::move(value);
    } else if constexpr (IsVector<T>::value) {
        if (!j.is_array()) return ctx.Fail(path, "an array", j);
        T list;
        for (std::size_t i = 0; i < j.size(); ++i) {
            typename T::value_type item{};
            if (ReadValue(j[i], item, path + "[" + std::to_string(i) + "]", ctx)) list.push_back(std::move(item));
        }
        out = std::move(list);
    } else if constexpr (IsStringMap<T>::value) {
        if (!j.is_object()) return ctx.Fail(path, "an object", j);
        T map;
        for (auto it = j.begin(); it != j.end(); ++it) {
            typename T::mapped_type value{};
            if (ReadValue(*it, value, path + "." + it.key(), ctx)) map[it.key()] = std::move(value);
        }
        out = std::move(map);
    } else if constexpr (IsVariant<T>::value) {
        return ReadAlternative<T>(j, out, path, ctx);
    } else {
        return ReadRecord(j, out, path, ctx);
    }
    return true;
}

template <class T>
nlohmann::json WriteValue(const T& value);

struct Writer {
    nlohmann::json& object;
    template <class T>
    void operator()(const char* key, const T& field, FieldNote = {}) {
        if constexpr (IsOptional<T>::value) {
            if (field) object[key] = WriteValue(*field);
        } else {
            object[key] = WriteValue(field);
        }
    }
};

template <class T>
nlohmann::json WriteValue(const T& value) {
    if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, std::string>) {
        return nlohmann::json(value);
    } else if constexpr (IsStringMap<T>::value) {
        nlohmann::json object = nlohmann::json::object();
        for (const auto& [key, item] : value) object[key] = WriteValue(item);
        return object;
    } else if constexpr (IsVariant<T>::value) {
        return std::visit([](const auto& item) { return WriteValue(item); }, value);
    } else if constexpr (IsVector<T>::value) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& item : value) list.push_back(WriteValue(item));
        return list;
    } else {
        nlohmann::json object = nlohmann::json::object();
        Writer writer{object};
        const_cast<T&>(value).Fields(writer);
        return object;
    }
}

}  // namespace detail

// Maps a parsed JSON value onto a fresh record; when the value is not an object `out` is left
// untouched.
template <class T>
MapResult FromJsonValue(const nlohmann::json& value, T& out, MapOptions options = {}) {
    MapResult result;
    if (!value.is_object()) {
        result.ok = false;
        result.error = std::string("$: expected an object, got ") + detail::KindName(value);
        return result;
    }
    detail::Context ctx{&result, options.suggestKeys};
    T fresh{};
    detail::ReadRecord(value, fresh, "$", ctx);
    out = std::move(fresh);
    return result;
}

// "$: not valid JSON at line L, column C: what the parser expected" when `text` does not parse.
std::optional<std::string> SyntaxError(std::string_view text, nlohmann::json& parsed);

// Parses text and maps it; malformed text or a top level that is not an object fails.
template <class T>
MapResult FromJson(std::string_view text, T& out, MapOptions options = {}) {
    nlohmann::json parsed;
    if (auto error = SyntaxError(text, parsed)) {
        MapResult result;
        result.ok = false;
        result.error = std::move(*error);
        return result;
    }
    return FromJsonValue(parsed, out, options);
}

// Logs each value of the wrong type as a warning naming its JSON path; past the first
// kLoggedTypeErrors, one line counts the rest, so a hostile document cannot flood the log.
inline constexpr std::size_t kLoggedTypeErrors = 20;
void LogTypeErrors(const MapResult& result);

// Writes every field; std::optional fields without a value are left out.
template <class T>
std::string ToJson(const T& record) {
    // Text that is not valid UTF-8 is written with replacement characters rather than throwing.
    return detail::WriteValue(record).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace kestro::platform::json
