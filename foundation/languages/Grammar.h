// The grammars of the shift-reduce engine (Parser.h). A language L supplies
// the enumeration L::PartOfSpeech whose last value `stop` stands for a whole
// sentence, and a semantics class S whose member functions are the
// productions' actions. A grammar is a tree of GrammaticState objects per
// first symbol; productions and their states are static objects of the
// language, attached once on first use and read-only afterwards, so any
// thread may parse with a built grammar.
#pragma once

#include <cassert>
#include <cstdint>
#include <initializer_list>

template <typename L, typename S>
struct Production {
    using PartOfSpeech = typename L::PartOfSpeech;
    void (S::*action)();   // none: the production only regroups
    uint32_t length;       // symbols on the right-hand side
    PartOfSpeech result;   // `stop` for a whole sentence
};

// A point inside a production: the symbols before it have been seen and
// expectedPart comes next. A complete state (no next) expects `stop`.
// alternative is another state at the same point of the tree expecting a
// different symbol; the order of alternatives is the order of attachment.
template <typename L, typename S, typename P = typename L::PartOfSpeech>
struct GrammaticState {
    P expectedPart;
    GrammaticState* next;
    GrammaticState* alternative;
    const Production<L, S>* production;

    bool Complete() const { return next == nullptr; }

    // This state or the first of its alternatives that is complete or that
    // expects p; none when the chain ends.
    const GrammaticState* AlternateExpecting(P p) const {
        for (const GrammaticState* s = this; s; s = s->alternative)
            if (s->Complete() || s->expectedPart == p) return s;
        return nullptr;
    }
};

template <typename L, typename S>
class Grammar {
public:
    using PartOfSpeech = typename L::PartOfSpeech;
    using State = GrammaticState<L, S>;

    Grammar() {
        for (State*& entry : m_entries) entry = nullptr;
    }

    // The tree of the productions whose right-hand side begins with p (the
    // states after p has been seen); none when no production begins so.
    const State* Entry(PartOfSpeech p) const { return m_entries[p]; }

    // Adds the chain of a production beginning with first. It shares the
    // states of the prefix it has in common with productions attached
    // before; two productions with the same right-hand side cannot both be
    // attached.
    void AttachProduction(PartOfSpeech first, State& attaching) {
        State*& entry = m_entries[first];
        if (!entry) {
            entry = &attaching;
            return;
        }
        State* t = entry;
        State* s = &attaching;
        for (;;) {
            while (t->expectedPart != s->expectedPart && t->alternative) t = t->alternative;
            if (t->expectedPart != s->expectedPart) {
                t->alternative = s;
                return;
            }
            assert(t->next && s->next && "the same right-hand side attached twice");
            t = t->next;
            s = s->next;
        }
    }

private:
    State* m_entries[L::stop];
};

// A production together with the chain of its states, for static storage:
// N symbols on the right-hand side give N states (one per symbol after the
// first, then the complete state).
template <typename L, typename S, unsigned N>
class ProductionRule {
public:
    using PartOfSpeech = typename L::PartOfSpeech;
    using State = GrammaticState<L, S>;
    static_assert(N >= 1, "a production has at least one symbol");

    ProductionRule(PartOfSpeech result, void (S::*action)(), std::initializer_list<PartOfSpeech> rightHandSide)
        : m_production{action, N, result} {
        assert(rightHandSide.size() == N);
        const PartOfSpeech* symbol = rightHandSide.begin();
        m_first = symbol[0];
        for (unsigned i = 0; i < N; ++i) {
            bool last = i + 1 == N;
            m_states[i] = State{last ? L::stop : symbol[i + 1], last ? nullptr : &m_states[i + 1], nullptr,
                                &m_production};
        }
    }
    ProductionRule(const ProductionRule&) = delete;
    ProductionRule& operator=(const ProductionRule&) = delete;

    void AttachTo(Grammar<L, S>& grammar) { grammar.AttachProduction(m_first, m_states[0]); }

private:
    Production<L, S> m_production;
    State m_states[N];
    PartOfSpeech m_first;
};
