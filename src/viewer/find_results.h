#pragma once
// The matches a view has found for the find bar's query, gathered in bounded steps, and which
// one is current. `Place` is where a match is in the kind's document (a byte range of a text,
// a cell and a range in it, a page and a range of its characters), ordered as the document is
// read, so that the search can start from what is on screen.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "viewer/find_bar.h"

template <class Place>
class FindResults {
public:
    // Starts over when `request` is for another query or document than the last one, with the
    // first match at or after `from` to become current (none: the first there is). True then:
    // the caller starts its scan anew.
    bool restart_if_new(const FindRequest& request, std::optional<Place> from = std::nullopt) {
        if (request.generation == generation_) return false;
        generation_ = request.generation;
        *this = FindResults();
        generation_ = request.generation;
        from_ = from;
        return true;
    }

    // A match found by the scan, after every match added before it.
    void add(const Place& place) {
        matches_.push_back(place);
        const std::size_t index = matches_.size() - 1;
        if (!current_) {
            if (from_ && place < *from_) return;
            pending_ = FindStep::None;  // a step asked for before there was any match: this one
            return make_current(index);
        }
        if (pending_ == FindStep::Next && *current_ + 1 == index) {
            pending_ = FindStep::None;
            make_current(index);
        }
    }

    // The scan has been through the whole document.
    void finish() {
        complete_ = true;
        if (matches_.empty()) return;
        if (!current_) {
            make_current(0);  // every match lies before where the search started
            if (from_) wrapped_ = FindWrap::ToStart;
            pending_ = FindStep::None;
        }
        if (pending_ != FindStep::None) step(pending_);
        pending_ = FindStep::None;
    }

    // Next or previous, round the ends once the whole document is searched; a step that needs a
    // match not found yet waits for it.
    void step(FindStep direction) {
        if (direction == FindStep::None) return;
        if (!current_) {
            if (!complete_) pending_ = direction;
            return;
        }
        const std::size_t at = *current_;
        if (direction == FindStep::Next) {
            if (at + 1 < matches_.size()) return make_current(at + 1);
            if (!complete_) {
                pending_ = direction;
                return;
            }
            wrapped_ = FindWrap::ToStart;
            return make_current(0);
        }
        if (at > 0) return make_current(at - 1);
        if (!complete_) {
            pending_ = direction;
            return;
        }
        wrapped_ = FindWrap::ToEnd;
        make_current(matches_.size() - 1);
    }

    // For the bar; a word about going round an end is told once.
    FindStatus status() {
        FindStatus status;
        status.current = current_ ? *current_ + 1 : 0;
        status.total = matches_.size();
        status.counting = generation_ != 0 && !complete_;
        status.wrapped = wrapped_;
        wrapped_ = FindWrap::None;
        return status;
    }

    const std::vector<Place>& matches() const { return matches_; }
    const Place* current() const { return current_ ? &matches_[*current_] : nullptr; }
    std::optional<std::size_t> current_index() const { return current_; }
    bool complete() const { return complete_; }

    // Once after the current match changed: the view scrolls it into sight (without moving
    // when it is already in sight).
    bool take_reveal() {
        const bool reveal = reveal_;
        reveal_ = false;
        return reveal;
    }

private:
    void make_current(std::size_t index) {
        current_ = index;
        reveal_ = true;
    }

    std::uint64_t generation_ = 0;
    std::optional<Place> from_;
    std::vector<Place> matches_;
    std::optional<std::size_t> current_;
    bool complete_ = false;
    bool reveal_ = false;
    FindStep pending_ = FindStep::None;
    FindWrap wrapped_ = FindWrap::None;
};
