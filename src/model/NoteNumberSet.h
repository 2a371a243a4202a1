/*
 * Holds a set of note numbers as two 64-bit words: note n is bit n & 63 of word n >> 6. It offers
 * the reading side of std::set<int>: iterators, count, find, lower_bound, insert and erase.
 * Iteration reads the live bits: begin and ++ ask nextFrom for the next set bit, and end is note
 * 128. An iterator keeps a pointer to its set, so it must not outlive it.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <set>
#include <utility>

// The note numbers (0..127) of one step, read as a std::set<int> is read: in
// ascending order, each once. Held as 128 bits, so a step costs 16 bytes whatever
// it holds, where a tree cost 48 bytes a step and 48 more a note; a track keeps one
// per step.
class NoteNumberSet
{
public:
    static constexpr int numNotes = 128;

    using value_type = int;
    using key_type = int;
    using size_type = std::size_t;

    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = int;
        using difference_type = std::ptrdiff_t;
        using pointer = const int*;
        using reference = int;

        const_iterator() noexcept = default;

        int operator*() const noexcept                  { return note; }
        // The search starts at note + 1 when ++ is called. If the current note was erased,
        // iteration still moves on to the next note that is set.
        const_iterator& operator++() noexcept           { note = owner->nextFrom (note + 1); return *this; }
        const_iterator operator++ (int) noexcept        { auto old = *this; ++*this; return old; }
        // Only the note number is compared, not the set. A default-made iterator equals the end of
        // any set.
        bool operator== (const const_iterator& other) const noexcept { return note == other.note; }
        bool operator!= (const const_iterator& other) const noexcept { return note != other.note; }

    private:
        friend class NoteNumberSet;
        const_iterator (const NoteNumberSet* set, int first) noexcept : owner (set), note (first) {}

        const NoteNumberSet* owner = nullptr;
        int note = numNotes;
    };

    using iterator = const_iterator;

    NoteNumberSet() noexcept = default;

    NoteNumberSet (std::initializer_list<int> notes) noexcept
    {
        for (auto note : notes)
            insert (note);
    }

    const_iterator begin() const noexcept           { return { this, nextFrom (0) }; }
    const_iterator end() const noexcept             { return { this, numNotes }; }

    bool empty() const noexcept                     { return (words[0] | words[1]) == 0; }

    size_type size() const noexcept
    {
        // These are GCC/Clang builtins that count the set bits of each word.
        return (size_type) (__builtin_popcountll (words[0]) + __builtin_popcountll (words[1]));
    }

    size_type count (int note) const noexcept       { return contains (note) ? 1 : 0; }
    bool contains (int note) const noexcept
    {
        // The range check comes first, so a negative number or one of 128 or more never indexes
        // the words. Example: note 70 is word 1, bit 6.
        return isNoteNumber (note) && (words[note >> 6] >> (note & 63) & 1u) != 0;
    }

    const_iterator find (int note) const noexcept   { return contains (note) ? const_iterator (this, note) : end(); }

    // The first note at or above the number.
    const_iterator lower_bound (int note) const noexcept
    {
        // The start is clamped: lower_bound (-5) searches from 0, and 128 or more gives end() at
        // once.
        return { this, note >= numNotes ? numNotes : nextFrom (note < 0 ? 0 : note) };
    }

    // Numbers outside 0..127 are no note numbers: they are not kept.
    std::pair<const_iterator, bool> insert (int note) noexcept
    {
        if (! isNoteNumber (note))
            return { end(), false };

        const bool added = ! contains (note);
        // Setting a bit that is already set changes nothing. added reports the state before the
        // call.
        words[note >> 6] |= std::uint64_t { 1 } << (note & 63);
        return { const_iterator (this, note), added };
    }

    // The hint is ignored. This overload serves std::inserter and similar callers.
    const_iterator insert (const_iterator, int note) noexcept     { return insert (note).first; }

    template <typename InputIterator>
    void insert (InputIterator first, InputIterator last)
    {
        for (; first != last; ++first)
            insert ((int) *first);
    }

    size_type erase (int note) noexcept
    {
        if (! contains (note))
            return 0;

        words[note >> 6] &= ~(std::uint64_t { 1 } << (note & 63));
        return 1;
    }

    void clear() noexcept                           { words[0] = words[1] = 0; }
    void swap (NoteNumberSet& other) noexcept       { std::swap (words, other.words); }

    bool operator== (const NoteNumberSet& other) const noexcept
    {
        return words[0] == other.words[0] && words[1] == other.words[1];
    }

    bool operator!= (const NoteNumberSet& other) const noexcept    { return ! operator== (other); }

    // The same notes as a set of ints.
    friend bool operator== (const NoteNumberSet& a, const std::set<int>& b)
    {
        // The sizes are checked first, so the walk never steps b's iterator past its end.
        if (a.size() != b.size())
            return false;

        auto it = b.begin();

        for (auto note : a)
            if (note != *it++)
                return false;

        return true;
    }

    friend bool operator== (const std::set<int>& a, const NoteNumberSet& b)  { return b == a; }
    friend bool operator!= (const NoteNumberSet& a, const std::set<int>& b)  { return ! (a == b); }
    friend bool operator!= (const std::set<int>& a, const NoteNumberSet& b)  { return ! (b == a); }

private:
    static bool isNoteNumber (int note) noexcept    { return note >= 0 && note < numNotes; }

    // The first note at or after `from`, or numNotes.
    int nextFrom (int from) const noexcept
    {
        // The search is split at 64 because shifting a 64-bit word by 64 or more is undefined.
        // Example: word 0 has bits 3 and 10 and from is 4. The shifted word has bit 6 set, so the
        // result is 4 + 6 = 10.
        if (from < 64)
        {
            if (const auto low = words[0] >> from; low != 0)
                return from + __builtin_ctzll (low);

            from = 64;
        }

        // Here from - 64 is in 0..63.
        if (from < numNotes)
            if (const auto high = words[1] >> (from - 64); high != 0)
                return from + __builtin_ctzll (high);

        return numNotes;
    }

    std::uint64_t words[2] {};
};
