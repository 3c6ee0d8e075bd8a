// The entry frames the host has handed out and not yet freed, with the bytes each owns.
// A plug-in holds a handful at a time while it loads and frees one per layer of every cell:
// a short list searched from the newest answers without a tree node made and freed per frame.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "finalepdk/fxrecords.h"

struct LiveFrame {
    size_t entryBytes = 0;
    size_t tupletBytes = 0;
};

class LiveFrames {
    // The newest entry for the frame, or rend().
    template <class List>
    static auto Newest(List& frames, const EXTGF2005a* frame) {
        return std::find_if(frames.rbegin(), frames.rend(),
                            [&](const auto& live) { return live.first == frame; });
    }

public:
    LiveFrame* Find(const EXTGF2005a* frame) {
        auto it = Newest(_frames, frame);
        return it == _frames.rend() ? nullptr : &it->second;
    }
    void Add(EXTGF2005a* frame, const LiveFrame& live) {
        if (LiveFrame* known = Find(frame))
            *known = live;
        else
            _frames.emplace_back(frame, live);
    }
    void Erase(const EXTGF2005a* frame) {
        auto it = Newest(_frames, frame);
        if (it != _frames.rend()) _frames.erase(std::next(it).base());
    }
    size_t count(const EXTGF2005a* frame) const { return Newest(_frames, frame) == _frames.rend() ? 0 : 1; }
    size_t size() const { return _frames.size(); }
    bool empty() const { return _frames.empty(); }

private:
    std::vector<std::pair<EXTGF2005a*, LiveFrame>> _frames;
};
