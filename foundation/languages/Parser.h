// The generic shift-reduce engine over a Grammar (Grammar.h). For each
// lexeme the language's acceptor calls Append, then pushes the lexeme's value
// (if any) onto its semantics, then Shift; Flush at the end of the text and
// Reset when a new text starts. Each production's action runs on the
// semantics object when the production is reduced, so actions run in
// reverse Polish order over the sentence. The state stack keeps its first
// 100 entries inside the parser. One thread.
#pragma once

#include "foundation/errors/DebuggableException.h"
#include "foundation/languages/Grammar.h"
#include "foundation/containers/Stack.h"

// The text is not a sentence of the language.
ZIV_EXCEPTION_CLASS(ParsingFailure, DebuggableException);

template <typename L, typename S>
class Parser {
public:
    using PartOfSpeech = typename L::PartOfSpeech;
    using State = GrammaticState<L, S>;

    Parser(const Grammar<L, S>& grammar, S& semantics)
        : m_grammar(grammar),
          m_semantics(semantics),
          m_nextState(nullptr),
          m_finished(false),
          m_flushed(false),
          m_stack(Data(m_base, sizeof m_base), sizeof(const State*)) {}
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // Prepares the symbol p for Shift, reducing what is complete before it.
    // Throws ParsingFailure when no production takes p or a sentence is
    // already complete; exceptions of the actions pass through.
    void Append(PartOfSpeech p) {
        TryToExpect(p);
        while (CanReduce()) {
            Reduce();
            TryToExpect(p);
        }
        if (m_finished) throw ParsingFailure();
        m_nextState = Towards(p);
    }

    // Takes the symbol prepared by Append, then reduces what it completed.
    void Shift() {
        Push(m_nextState);
        m_nextState = nullptr;
        while (CanReduce()) Reduce();
    }

    // The end of the text: reduces to a whole sentence or throws
    // ParsingFailure.
    void Flush() {
        m_flushed = true;
        if (m_finished) return;
        TryToExpect(L::stop);
        while (!m_finished) {
            if (!CanReduce()) throw ParsingFailure();
            Reduce();
            TryToExpect(L::stop);
        }
    }

    void Reset() {
        m_stack.PopAll();
        m_nextState = nullptr;
        m_finished = false;
        m_flushed = false;
    }

    bool Finished() const { return m_finished; }
    bool Flushed() const { return m_flushed; }

private:
    bool Empty() const { return m_stack.Depth() == 0; }
    const State*& Top() const { return *static_cast<const State**>(m_stack.AtDepth(0)); }
    void Push(const State* state) { *static_cast<const State**>(m_stack.Allocate()) = state; }

    bool CanReduce() const { return !Empty() && Top()->Complete(); }

    // Switches the innermost open production to the alternative that
    // expects p or that is complete, whichever was attached first.
    void TryToExpect(PartOfSpeech p) {
        if (Empty()) return;
        const State* alternative = Top()->AlternateExpecting(p);
        if (alternative) Top() = alternative;
    }

    // The state after p: inside the open production when it expects p,
    // else p begins a production nested inside it.
    const State* Towards(PartOfSpeech p) const {
        const State* state = (!Empty() && Top()->expectedPart == p) ? Top()->next : m_grammar.Entry(p);
        if (!state) throw ParsingFailure();
        return state;
    }

    void Reduce() {
        const Production<L, S>* production = Top()->production;
        m_stack.Pop(production->length);
        if (production->action) (m_semantics.*(production->action))();
        if (production->result != L::stop) {
            // The produced part of speech is shifted like a lexeme.
            TryToExpect(production->result);
            Push(Towards(production->result));
            return;
        }
        m_finished = true;
        if (!Empty()) throw ParsingFailure();
    }

    static constexpr unsigned cInlineStates = 100;

    const Grammar<L, S>& m_grammar;
    S& m_semantics;
    const State* m_nextState;
    bool m_finished;
    bool m_flushed;
    const State* m_base[cInlineStates];
    mutable StackBase m_stack;
};
