// IdleSweptList: what a part of the web view or window keeps while it lives (pop-up stand-ins, downloads,
// open file dialogs), each until it ends. An object ends inside one of its own signals, where destroying
// it would pull it from under the signal: end() marks it there, and an idle source drops every ended one
// later. Items derive from Sweepable, so that their own teardown can tell whether they ended. Used by
// platform/gtk/ only, on the main thread.
#pragma once

#include <glib.h>

#include <concepts>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "platform/gtk/runtime/glib_handles.h"

namespace halvik::platform {

class Sweepable {
  public:
    // Set by the list that holds it, never unset.
    bool ended() const { return ended_; }

  private:
    template <typename>
    friend class IdleSweptList;
    bool ended_ = false;
};

// T may be incomplete where the list is declared, as long as it is complete where the list is made,
// used and destroyed (a constructor in the owner's .cpp file, not a member initializer in its header).
template <typename T>
class IdleSweptList {
  public:
    // `what` names the clean-up in the log should it ever throw.
    explicit IdleSweptList(const char* what) : what_(what) {}
    IdleSweptList(const IdleSweptList&) = delete;
    IdleSweptList& operator=(const IdleSweptList&) = delete;
    ~IdleSweptList() { clear(); }

    T& add(std::unique_ptr<T> item) {
        static_assert(std::derived_from<T, Sweepable>);
        items_.push_back(std::move(item));
        return *items_.back();
    }

    // Marks `item` ended; it is dropped on idle, with every other ended one.
    void end(T& item) {
        static_cast<Sweepable&>(item).ended_ = true;
        if (!sweep_.active()) {
            sweep_.reset(g_idle_add(&IdleSweptList::sweep, this));
        }
    }

    // The first item, ended or not, for which `match` holds; null when none does.
    template <typename Match>
    T* find(Match&& match) const {
        for (const auto& item : items_) {
            if (match(static_cast<const T&>(*item))) {
                return item.get();
            }
        }
        return nullptr;
    }

    // Items held, the ended ones not yet dropped included.
    std::size_t size() const { return items_.size(); }
    // Items that have not ended.
    std::size_t live() const {
        std::size_t count = 0;
        for (const auto& item : items_) {
            count += item->ended() ? 0 : 1;
        }
        return count;
    }

    // Drops every item now, ended or not (the owner's teardown).
    void clear() {
        sweep_.remove();
        // Taken out first, as in the sweep.
        auto all = std::exchange(items_, {});
        all.clear();
    }

  private:
    static gboolean sweep(gpointer self) {
        auto* list = static_cast<IdleSweptList*>(self);
        list->sweep_.forget();
        runGuarded(list->what_, [&] {
            // Taken out first: destroying what has ended may run signals that read the list, which by
            // then holds exactly the items that stay.
            auto all = std::exchange(list->items_, {});
            for (auto& item : all) {
                if (!item->ended()) {
                    list->items_.push_back(std::move(item));
                }
            }
        });
        return G_SOURCE_REMOVE;
    }

    const char* what_;
    std::vector<std::unique_ptr<T>> items_;
    SourceHandle sweep_;
};

}  // namespace halvik::platform
