#pragma once
// Collects platform log lines for a test's lifetime; safe against lines written on I/O threads.
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/Log.h"

namespace tavimoor::test {

struct LogLine {
    platform::LogType type;
    std::string text;
};

class LogCapture {
public:
    LogCapture() {
        platform::Log::SetConsoleEnabled(false);
        m_Token = platform::Log::AddListener([this](std::string_view text, std::string_view, platform::LogType type) {
            std::lock_guard l(m_Lock);
            m_Lines.push_back({type, std::string(text)});
        });
    }
    ~LogCapture() { platform::Log::RemoveListener(m_Token); }

    std::vector<LogLine> Lines() const {
        std::lock_guard l(m_Lock);
        return m_Lines;
    }
    void Clear() {
        std::lock_guard l(m_Lock);
        m_Lines.clear();
    }
    // Index of the first line with exactly this text and type after `from`, or -1.
    int Find(platform::LogType type, const std::string& text, int from = 0) const {
        std::lock_guard l(m_Lock);
        for (int i = from; i < static_cast<int>(m_Lines.size()); ++i)
            if (m_Lines[i].type == type && m_Lines[i].text == text) return i;
        return -1;
    }
    // Index of the first line of this type starting with `prefix`, or -1.
    int FindPrefix(platform::LogType type, const std::string& prefix) const {
        std::lock_guard l(m_Lock);
        for (int i = 0; i < static_cast<int>(m_Lines.size()); ++i)
            if (m_Lines[i].type == type && m_Lines[i].text.rfind(prefix, 0) == 0) return i;
        return -1;
    }
    bool Has(platform::LogType type, const std::string& text) const { return Find(type, text) >= 0; }

private:
    mutable std::mutex m_Lock;
    std::vector<LogLine> m_Lines;
    int m_Token = 0;
};

}  // namespace tavimoor::test
