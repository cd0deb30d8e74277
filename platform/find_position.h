// FindPosition: which match of a page search is the current one, counted the way a find bar shows it
// ("3 of 12"). The web engine counts the matches but does not say which one it has selected: the bar
// starts at the first with each new search and follows its own steps, wrapping at either end. A plain
// value, no platform.
#pragma once

namespace halvik::platform {

struct FindPosition {
    unsigned current = 0;  // from 1; 0 while nothing is found
    unsigned total = 0;

    // A new search text: nothing counted yet.
    void restart() { *this = {}; }
    // The engine's count for the text searched: the first match is the current one, unless the bar has
    // stepped already and that match is still there.
    void counted(unsigned matches) {
        total = matches;
        current = matches == 0 ? 0 : (current == 0 || current > matches ? 1 : current);
    }
    // One step to the next match (`forward`) or the previous one, round from the last to the first.
    void step(bool forward) {
        if (total == 0) {
            return;
        }
        current = forward ? current % total + 1 : (current <= 1 ? total : current - 1);
    }
};

}  // namespace halvik::platform
