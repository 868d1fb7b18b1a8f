#pragma once
// The sink of the window's searches: hits go into the engine's list where
// the list commands keep them. A full list takes no more hits, but the
// pass goes on to count the records it went through.

#include "browse/engine.h"
#include "collection/user_interface.h"
#include "search/hit_sink.h"

namespace karuno {

template <class Sink>
class ListedHits : public Sink {
public:
    ListedHits(Engine& engine, UserInterface& ui) : engine_(engine), ui_(ui) {}

    bool Add(const FoundRecord& hit) override {
        AddHitForCategory(engine_.hits, engine_.curCategory, hit.fileNumber, hit.slot, hit.yearKey);
        return true;
    }

protected:
    Engine& engine_;
    UserInterface& ui_;
};

}  // namespace karuno
