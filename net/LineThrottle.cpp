#include "net/LineThrottle.h"

#include <utility>

#include "net/NetTool.h"

namespace tavimoor {

std::string LineThrottle::Summary(std::string_view latest, uint64_t leftOut) {
    return std::string(latest) + " [" + std::to_string(leftOut) + " more like this left out]";
}

void LineThrottle::Log(std::string_view kind, Level level, std::string text, Clock::time_point now) {
    std::vector<Line> out;
    {
        std::lock_guard l(m_Lock);
        std::string key(kind);
        if (m_Kinds.size() >= m_MaxKinds && !m_Kinds.contains(key)) key = level == Level::Error ? "*error" : "*warning";
        auto it = m_Kinds.find(key);
        if (it == m_Kinds.end()) {
            m_Kinds.emplace(std::move(key), Kind{now, 0, {}});
            m_Pending.store(true, std::memory_order_relaxed);
            out.push_back({level, std::move(text)});
        } else if (now - it->second.since < m_Window) {
            ++it->second.leftOut;
            it->second.latest = std::move(text);
        } else if (it->second.leftOut == 0) {
            it->second.since = now;  // quiet since its last line: written as it comes
            out.push_back({level, std::move(text)});
        } else {
            out.push_back({Level::Warning, Summary(text, it->second.leftOut)});
            it->second = Kind{now, 0, {}};
        }
    }
    write(out);
}

void LineThrottle::Flush(Clock::time_point now) {
    std::vector<Line> out;
    {
        std::lock_guard l(m_Lock);
        for (auto it = m_Kinds.begin(); it != m_Kinds.end();) {
            Kind& k = it->second;
            if (now - k.since < m_Window) {
                ++it;
            } else if (k.leftOut > 0) {
                out.push_back({Level::Warning, Summary(k.latest, k.leftOut)});
                k = Kind{now, 0, {}};
                ++it;
            } else {
                it = m_Kinds.erase(it);
            }
        }
        m_Pending.store(!m_Kinds.empty(), std::memory_order_relaxed);
    }
    write(out);
}

void LineThrottle::write(const std::vector<Line>& lines) {
    for (const Line& line : lines) {
        if (line.level == Level::Error) NetTool::LogError(line.text);
        else NetTool::LogWarning(line.text);
    }
}

}  // namespace tavimoor
