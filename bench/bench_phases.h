// The phases of a timed operation: the operation marks each point it passes
// (Mark names the span that follows), EndRound closes a round, and Print
// writes the median of each phase over the rounds, indented beneath the
// operation's figure. Spans of the same name within a round add up.
#ifndef BENCH_BENCH_PHASES_H
#define BENCH_BENCH_PHASES_H

#include "bench_clock.h"

#include <stdio.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

class Phases
{
public:
    void Mark(const char* name) { m_marks.emplace_back(name, Now()); }
    // The round's time from its first mark to now; the marks are cleared.
    double EndRound()
    {
        Mark("");
        std::map<std::string, double> spans;
        for (size_t i = 0; i + 1 < m_marks.size(); ++i)
        {
            const std::string& name = m_marks[i].first;
            if (std::find(m_order.begin(), m_order.end(), name) == m_order.end())
                m_order.push_back(name);
            spans[name] += m_marks[i + 1].second - m_marks[i].second;
        }
        for (const auto& span : spans)
            m_times[span.first].push_back(span.second);
        const double total = m_marks.back().second - m_marks.front().second;
        m_marks.clear();
        return total;
    }
    void Print() const
    {
        for (const std::string& name : m_order)
        {
            std::vector<double> times = m_times.at(name);
            std::sort(times.begin(), times.end());
            printf("    %-44s %8.2f ms\n", name.c_str(), times[times.size() / 2] * 1000);
        }
    }

private:
    std::vector<std::pair<std::string, double>> m_marks;
    std::vector<std::string> m_order;
    std::map<std::string, std::vector<double>> m_times;
};

#endif
