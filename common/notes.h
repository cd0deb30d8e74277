// NoteSink: where a part writes a line for the application log ("[app] " is added there). The log
// implements it; tests record the lines. Main thread only.
#pragma once

#include <string>

namespace halvik {

class NoteSink {
  public:
    virtual ~NoteSink() = default;
    virtual void note(const std::string& text) = 0;
};

}  // namespace halvik
