// The real backend with chosen kinds of random draws scripted, so a test in
// the real window can force a deal, a hand or a face.
#pragma once

#include <deque>
#include <map>

#include "platform/qt/qt_application.h"

namespace testsupport {

class ScriptedApplication : public platform::qt::QtApplication {
public:
    using QtApplication::QtApplication;
    std::map<int, std::deque<int>> script;
    int random(int n, int use) override
    {
        auto& values = script[use];
        if (values.empty())
            return QtApplication::random(n, use);
        const int v = values.front();
        values.pop_front();
        return v;
    }
};

}  // namespace testsupport
