#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace kestro::test {

// A headless Chromium driven through WebDriver: chromedriver is started on a free port, the
// browser gets a fresh profile folder and is closed with the session.
class Browser {
public:
    // Null, with the reason, when chromium or chromedriver is missing or does not start.
    static std::unique_ptr<Browser> Open(const std::filesystem::path& profile, std::string* error);
    ~Browser();
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

    bool Go(const std::string& url);
    // The element's reference, or empty when no element matches the CSS selector.
    std::string Find(const std::string& css);
    // The element's reference as WebDriver gives it (for an action's origin); null when none.
    nlohmann::json Reference(const std::string& css);
    bool Click(const std::string& css);
    // Runs the script in the page and returns its result.
    nlohmann::json Run(const std::string& script);
    // Input actions (the WebDriver actions list).
    bool Act(const nlohmann::json& actions);
    // PNG bytes of the page, or of one element.
    std::string Screenshot(const std::string& css = "");
    const std::string& lastError() const { return error_; }

private:
    Browser() = default;
    nlohmann::json Call(const std::string& method, const std::string& path, const nlohmann::json& body = nullptr);

    int driverPid_ = -1;
    int port_ = 0;
    std::string session_;
    std::string error_;
};

}  // namespace kestro::test
