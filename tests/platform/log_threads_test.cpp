// The log written from many threads at once: sinks see each line whole, one at a time, and
// while an engine runs only on its main thread.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "kestro/platform/engine/log.h"
#include "support/engine_fixture.h"

namespace kestro::test {
namespace {

// Lines "W:N" from each writer, N counting up.
void WriteFrom(int writers, int lines) {
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w)
        threads.emplace_back([w, lines] {
            for (int n = 0; n < lines; ++n) engine::Log(std::to_string(w) + ":" + std::to_string(n));
        });
    for (auto& thread : threads) thread.join();
}

// Every writer's lines arrived, each once and in the order it wrote them.
void ExpectEveryLineInOrder(const std::vector<std::string>& seen, int writers, int lines) {
    std::map<int, int> next;
    for (const auto& text : seen) {
        const auto colon = text.find(':');
        if (colon == std::string::npos) continue;
        const int writer = std::stoi(text.substr(0, colon));
        EXPECT_EQ(std::stoi(text.substr(colon + 1)), next[writer]) << "writer " << writer;
        ++next[writer];
    }
    for (int w = 0; w < writers; ++w) EXPECT_EQ(next[w], lines) << "writer " << w;
}

TEST(LogFromThreads, WithNoEngineEveryThreadDeliversOneLineAtATime) {
    // A plain vector and counter: two sinks called at once would tear them.
    std::vector<std::string> seen;
    int inside = 0;
    int overlapped = 0;
    const int token = engine::AddLogSink([&](const engine::LogLine& line) {
        overlapped += inside++ > 0;
        seen.push_back(line.text);
        --inside;
    });
    std::thread churn([] {
        // Sinks come and go while lines are written.
        for (int i = 0; i < 2000; ++i) engine::RemoveLogSink(engine::AddLogSink([](const engine::LogLine&) {}));
    });
    WriteFrom(8, 2000);
    churn.join();
    engine::RemoveLogSink(token);
    EXPECT_EQ(overlapped, 0);
    EXPECT_EQ(seen.size(), 16000u);
    ExpectEveryLineInOrder(seen, 8, 2000);
}

TEST_F(EngineTest, LinesFromOtherThreadsReachTheSinksOnTheMainThreadInTheNextFrame) {
    std::vector<std::string> seen;
    std::vector<std::thread::id> on;
    const int token = engine::AddLogSink([&](const engine::LogLine& line) {
        seen.push_back(line.text);
        on.push_back(std::this_thread::get_id());
    });
    WriteFrom(8, 100);
    EXPECT_TRUE(seen.empty());  // waiting for the main thread
    Frames(1);
    engine::Log("main");  // after every line written before it
    engine::RemoveLogSink(token);
    ASSERT_EQ(seen.size(), 801u);
    EXPECT_EQ(seen.back(), "main");
    ExpectEveryLineInOrder(seen, 8, 100);
    for (const auto& thread : on) EXPECT_EQ(thread, std::this_thread::get_id());
}

TEST_F(EngineTest, AFloodFromAnotherThreadKeepsTheNewestLinesAndSaysHowManyWereDropped) {
    engine::LogCapture log;
    std::thread([] {
        for (std::size_t n = 0; n < engine::kMaxWaitingLogLines + 10; ++n) engine::Log(std::to_string(n));
    }).join();
    Frames(1);
    const auto texts = log.Texts();
    ASSERT_EQ(texts.size(), engine::kMaxWaitingLogLines + 1);
    EXPECT_EQ(texts[0],
              "10 log lines written on other threads were dropped: more than 1024 waited for the main thread");
    EXPECT_EQ(texts[1], "10");
    EXPECT_EQ(texts.back(), std::to_string(engine::kMaxWaitingLogLines + 9));
}

}  // namespace
}  // namespace kestro::test
