/*
 * Turns expression text into a tree of typed nodes by recursive descent over a token vector. Each
 * rule checks the types of its operands and whether they are singular or plural while it builds
 * its node, so a badly typed expression ends in an exception before there is a tree. From loosest
 * to tightest the rules are ";", "or", "and", one comparison, "+ - &", "* / mod", then the prefix
 * and property phrases, and last the literals and inspectors. The rules share a token position, a
 * nesting count and a stack of types for "it", and the code that pushes a type pops it again. A
 * parser object serves one text, since its position is not reset.
 */
#include "engine/Parser.h"

#include <utility>
#include <vector>

#include "engine/Lexer.h"

namespace engine {

namespace {

using NodePointer = std::unique_ptr<Node>;

// One row of the phrase table that PropertyAt matches against the tokens. The plural of a one-word
// phrase is spelled out in the row; for longer phrases PropertyAt also accepts an "s" after the
// second or third word, which is why their first two columns are the same.
struct PropertyForm {
    const char* first;  // first word, singular
    const char* plural;
    const char* second;  // a second word, or null
    // The name that Property and PhraseType compare with; it also becomes the text of the node, so
    // every spelling of a phrase ends up the same.
    const char* canonical;
    bool takesArgument;
    const char* third = nullptr;  // a third word (after a second), or null
};

// Searched from the top, and the first row that fits wins. A new row also needs a branch in
// Property, or the phrase parses and then throws OperationNotDefined.
const PropertyForm cProperties[] = {
    {"name", "names", nullptr, "name", false},
    {"release", "releases", nullptr, "release", false},
    {"size", "sizes", nullptr, "size", false},
    {"modification", "modification", "time", "modification time", false},
    {"sha1", "sha1s", nullptr, "sha1", false},
    {"id", "ids", nullptr, "id", false},
    {"header", "headers", nullptr, "header", true},
    {"length", "lengths", nullptr, "length", false},
    {"relevant", "relevant", nullptr, "relevant", false},
    {"active", "active", "count", "active count", false},
    {"active", "active", "start", "active start time", false, "time"},
    {"first", "first", "active", "first active count", false, "count"},
    {"locked", "locked", nullptr, "locked", false},
    {"boot", "boot", "time", "boot time", false},
    {"version", "versions", nullptr, "version", false},
    {"ip", "ip", "interface", "ip interface", false},
    {"adapter", "adapters", nullptr, "adapter", false},
    {"gateway", "gateway", "list", "gateway list", false},
    {"mac", "mac", "address", "mac address", false},
    {"cidr", "cidr", "string", "cidr string", false},
    {"address", "addresses", nullptr, "address", false},
    {"loopback", "loopbacks", nullptr, "loopback", false},
    {"subnet", "subnet", "mask", "subnet mask", false},
};

// The type of the values of a network property, known before its object:
// a "whose" may stand between the phrase and its "of" ("ip interfaces
// whose (...) of network"). OperationNotDefined for any other property.
Type PhraseType(const std::string& name) {
    // Property takes its types for "ip interface" and "adapter" from here too, so that the "it" of
    // a condition parsed before the object has the type the property turns out to have.
    if (name == "ip interface") return Type::IpInterface;
    if (name == "adapter") return Type::Adapter;
    if (name == "gateway list") return Type::GatewayList;
    throw OperationNotDefined(ConstData("whose"));
}

// The type of a op b, for singular operands of those (comparable) types:
// integers, texts joined by "&", and times and intervals as the clock
// arithmetic has them. OperationNotDefined for any other.
Type ArithmeticType(const std::string& op, Type a, Type b) {
    // Tested before the integer branch, so that joining two integers with "&" falls through to the
    // throw instead of counting as integer arithmetic.
    if (op == "&") {
        if (a == Type::String && b == Type::String) return Type::String;
    } else if (a == Type::Integer && b == Type::Integer) {
        return Type::Integer;
    } else if (op == "+" || op == "-") {
        // "now + 2 * hour" shows the scheme: Integer * Interval is Interval, then Time + Interval
        // is Time. The order of operands matters for "-": an interval minus a time has no type.
        if (a == Type::Interval && b == Type::Interval) return Type::Interval;
        if (a == Type::Time && b == Type::Interval) return Type::Time;
        if (op == "+" && a == Type::Interval && b == Type::Time) return Type::Time;
        if (op == "-" && a == Type::Time && b == Type::Time) return Type::Interval;
    } else if (op == "*") {
        if ((a == Type::Integer && b == Type::Interval) || (a == Type::Interval && b == Type::Integer)) {
            return Type::Interval;
        }
    } else if (op == "/") {
        if (a == Type::Interval && b == Type::Integer) return Type::Interval;
        // A ratio of two intervals is a plain number, so "(now - now) / hour" has type Integer.
        if (a == Type::Interval && b == Type::Interval) return Type::Integer;
    } else if (op == "mod") {
        if (a == Type::Interval && b == Type::Interval) return Type::Interval;
    }
    // Also reached from inside a branch whose operator is known but whose pair of types is not,
    // such as Interval * Interval.
    throw OperationNotDefined(ConstData(op.c_str()));
}

class Parser {
public:
    // Peek and MatchingClose rely on the vector not being empty and on its last token being the
    // end token.
    explicit Parser(const std::string& text) { Tokenize(text, m_tokens); }

    NodePointer ParseAll() {
        NodePointer node = Expression();
        // A rule stops at the first token it can't use, so leftovers show up only here: "1 2"
        // parses as the literal 1 and fails on the 2.
        if (Peek().kind != TokenKind::End) throw ParsingFailure();
        return node;
    }

private:
    const Token& Peek(size_t ahead = 0) const {
        // A position past the end reads as the last token. Callers can therefore look several
        // words ahead, and EachOf can jump forward, without checking the length first.
        size_t at = m_position + ahead;
        return at < m_tokens.size() ? m_tokens[at] : m_tokens.back();
    }
    bool IsWord(const char* word, size_t ahead = 0) const {
        const Token& token = Peek(ahead);
        // The kind is compared as well as the text, so a quoted "of" is not taken for the keyword.
        return token.kind == TokenKind::Word && token.text == word;
    }
    bool IsOperator(const char* op) const {
        return Peek().kind == TokenKind::Operator && Peek().text == op;
    }
    void Advance(size_t count = 1) { m_position += count; }
    void ExpectWord(const char* word) {
        if (!IsWord(word)) throw ParsingFailure();
        Advance();
    }
    void ExpectOpen() {
        if (Peek().kind != TokenKind::Open) throw ParsingFailure();
        Advance();
    }
    void ExpectClose() {
        if (Peek().kind != TokenKind::Close) throw ParsingFailure();
        Advance();
    }

    // Guards the recursion of every rule that can nest.
    struct Depth {
        // When this throws, the destructor doesn't run and the count stays one too high. That has
        // no effect as long as the exception ends the parse; code that caught it and went on would
        // have to restore the count.
        explicit Depth(uint32_t& depth) : m_depth(depth) {
            if (++m_depth > cMaxNestingDepth) throw ParsingFailure();
        }
        ~Depth() { --m_depth; }
        uint32_t& m_depth;
    };

    // A left-deep chain ("a and b and c ...") nests as deeply as it is
    // long, so each link counts against the nesting depth until the rule
    // that built the chain returns.
    struct ChainDepth {
        // The loops that build chains don't recurse, so Depth alone would not see them, yet the
        // tree they leave is as deep as the chain is long, and destroying it recurses through the
        // owning pointers.
        explicit ChainDepth(uint32_t& depth) : m_depth(depth) {}
        ~ChainDepth() { m_depth -= m_links; }
        void Link() {
            // Counted before the limit is tested, so that the destructor takes back this link too
            // when the test throws.
            ++m_links;
            if (++m_depth > cMaxNestingDepth) throw ParsingFailure();
        }
        uint32_t& m_depth;
        uint32_t m_links = 0;
    };

    // The inner type is left at its default; a caller whose node can be timed has to set it.
    static NodePointer Make(NodeKind kind, Type type, bool plural) {
        auto node = std::make_unique<Node>();
        node->kind = kind;
        node->type = type;
        node->plural = plural;
        return node;
    }

    // Plural is a property of the expression's form, settled while parsing. "(1; 2)" is plural,
    // and so is a filtered value, even if evaluation would yield just one result.
    static void RequireSingular(const Node& node) {
        if (node.plural) throw SingularExpressionRequired();
    }
    static void RequireBoolean(const Node& node) {
        // The type is tested before the number, so a plural text is reported as not Boolean rather
        // than as not singular.
        if (node.type != Type::Boolean && !(node.type == Type::Timed && node.inner == Type::Boolean)) {
            throw BooleanExpressionRequired();
        }
        RequireSingular(node);
    }
    // The type a value compares as: a timed value as its inner type, html
    // as text.
    static Type Comparable(const Node& node) {
        Type type = node.type == Type::Timed ? node.inner : node.type;
        return type == Type::Html ? Type::String : type;
    }

    NodePointer Expression() {
        Depth depth(m_depth);
        NodePointer first = Disjunction();
        // Without a semicolon the first operand is returned as it is, so a list node has at least
        // two children.
        if (Peek().kind != TokenKind::Semicolon) return first;
        NodePointer list = Make(NodeKind::List, first->type, true);
        // Has to be read before the next line moves the first operand into the list.
        list->inner = first->inner;
        list->children.push_back(std::move(first));
        // The elements become siblings under one node, so a long list adds no depth and needs no
        // ChainDepth. An element may itself be plural, but its type and inner type must equal the
        // first one's: a timed integer can't join plain integers.
        while (Peek().kind == TokenKind::Semicolon) {
            Advance();
            NodePointer next = Disjunction();
            if (next->type != list->type || next->inner != list->inner) throw IncompatibleTypes();
            list->children.push_back(std::move(next));
        }
        return list;
    }

    // Builds a left-deep tree: "a and b and c" becomes And(And(a, b), c). The operand rule is
    // passed in, which is how "and" comes to bind tighter than "or".
    NodePointer Logical(NodeKind kind, const char* word, NodePointer (Parser::*operand)()) {
        NodePointer left = (this->*operand)();
        ChainDepth chain(m_depth);
        while (IsWord(word)) {
            chain.Link();
            Advance();
            NodePointer right = (this->*operand)();
            // Checked only once the word has been seen, since a lone operand may have any type and
            // simply passes through.
            RequireBoolean(*left);
            RequireBoolean(*right);
            // The result is a plain Boolean even when an operand was timed.
            NodePointer node = Make(kind, Type::Boolean, false);
            node->children.push_back(std::move(left));
            node->children.push_back(std::move(right));
            left = std::move(node);
        }
        return left;
    }
    NodePointer Disjunction() { return Logical(NodeKind::Or, "or", &Parser::Conjunction); }
    NodePointer Conjunction() { return Logical(NodeKind::And, "and", &Parser::Relation); }

    // The comparison operator at the current token, consumed; "" when none.
    std::string RelationOperator() {
        if (Peek().kind == TokenKind::Operator) {
            const std::string& op = Peek().text;
            if (op == "=" || op == "!=" || op == "<" || op == "<=" || op == ">" || op == ">=") {
                std::string taken = op;
                Advance();
                return taken;
            }
            return "";
        }
        if (IsWord("contains")) {
            Advance();
            return "contains";
        }
        // "starts" or "ends" without "with" is not consumed; the empty result makes Relation
        // return its left side, and the word is left for the calling rules to deal with.
        if ((IsWord("starts") || IsWord("ends")) && IsWord("with", 1)) {
            std::string taken = Peek().text + " with";
            Advance(2);
            return taken;
        }
        return "";
    }

    NodePointer Relation() {
        NodePointer left = Sum();
        std::string op = RelationOperator();
        // There is no loop here, so comparisons don't chain: in "1 < 2 < 3" the second "<" is left
        // over and the parse fails.
        if (op.empty()) return left;
        NodePointer right = Sum();
        RequireSingular(*left);
        RequireSingular(*right);
        Type a = Comparable(*left);
        Type b = Comparable(*right);
        bool textual = op == "contains" || op == "starts with" || op == "ends with";
        if ((a == Type::Integer && b == Type::String) || (a == Type::String && b == Type::Integer)) {
            throw IncompatibleTypes();
        }
        // A text compared with a version is read as a version.
        if (!textual && ((a == Type::Version && b == Type::String) || (a == Type::String && b == Type::Version))) {
            // Only the local types change; the operands keep theirs, so whoever evaluates the node
            // finds a String child beside a Version child and must convert it. With "contains" and
            // the like this step is skipped, and the mixed pair is rejected as incompatible below.
            a = b = Type::Version;
        }
        // Different types give IncompatibleTypes; equal types that lack the operator, as in "true
        // < false", give OperationNotDefined further down.
        if (a != b) throw IncompatibleTypes();
        bool defined = textual ? a == Type::String
                               : (a == Type::Integer || a == Type::String || a == Type::Time ||
                                  a == Type::Interval || a == Type::Version ||
                                  (a == Type::Boolean && (op == "=" || op == "!=")));
        if (!defined) throw OperationNotDefined(ConstData(op.c_str()));
        NodePointer node = Make(NodeKind::Compare, Type::Boolean, false);
        node->text = op;
        node->children.push_back(std::move(left));
        node->children.push_back(std::move(right));
        return node;
    }

    // Operators of one level group from the left: "10 - 3 - 2" is (10 - 3) - 2, which is 5.
    NodePointer Sum() { return Arithmetic(&Parser::Product, "+", "-", "&"); }
    NodePointer Product() { return Arithmetic(&Parser::Operand, "*", "/", "mod"); }
    // Arithmetic takes a pointer to a member without parameters. Unary has a bool parameter, and
    // its default value is not part of its pointer type, so this wrapper is needed.
    NodePointer Operand() { return Unary(); }

    NodePointer Arithmetic(NodePointer (Parser::*operand)(), const char* a, const char* b, const char* c) {
        NodePointer left = (this->*operand)();
        ChainDepth chain(m_depth);
        // "mod" is the one operator that is a word.
        while ((Peek().kind == TokenKind::Operator && (IsOperator(a) || IsOperator(b) || IsOperator(c))) ||
               IsWord(c)) {
            chain.Link();
            std::string op = Peek().text;
            Advance();
            NodePointer right = (this->*operand)();
            RequireSingular(*left);
            RequireSingular(*right);
            // The operands' types are read here, before the moves below. Comparable strips the
            // timed wrapper, so a timed integer plus an integer is a plain Integer.
            NodePointer node = Make(NodeKind::Arith, ArithmeticType(op, Comparable(*left), Comparable(*right)), false);
            node->text = op;
            node->children.push_back(std::move(left));
            node->children.push_back(std::move(right));
            left = std::move(node);
        }
        return left;
    }

    // A property phrase at the current token: its form, with the number of
    // words it spans; null when there is none.
    const PropertyForm* PropertyAt(size_t& words) const {
        // Nothing is consumed; the caller advances by the word count. That count means something
        // only when a form is returned, since a row that fails late may already have set it.
        for (const PropertyForm& form : cProperties) {
            if (!IsWord(form.first) && !IsWord(form.plural)) continue;
            words = 1;
            if (form.second) {
                if (!IsWord(form.second, 1) && !IsWord((std::string(form.second) + "s").c_str(), 1)) continue;
                words = 2;
            }
            if (form.third) {
                if (!IsWord(form.third, 2) && !IsWord((std::string(form.third) + "s").c_str(), 2)) continue;
                words = 3;
            }
            // Only "of" (after the argument, if any) makes it a property.
            size_t of = words;
            if (form.takesArgument) {
                // Just the start of the argument is checked, because a parenthesized one can have
                // any length. The "of" after it is demanded by Unary once the argument has been
                // parsed.
                TokenKind kind = Peek(of).kind;
                if (kind != TokenKind::String && kind != TokenKind::Open) continue;
                return &form;
            }
            // Without this test the words of some inspectors would be mistaken for properties:
            // "relevant items" begins like "relevant of", and it reaches WordPrimary because
            // "items" is not "of".
            if (IsWord("of", of)) return &form;
            if (IsWord("whose", of) && Peek(of + 1).kind == TokenKind::Open) return &form;
        }
        return nullptr;
    }

    // The index of the token that closes the parenthesis at the current
    // token; the end token when it is not closed.
    size_t MatchingClose() const {
        // The current token must be an opening parenthesis. Starting anywhere else, a closing one
        // would take the unsigned count below zero.
        size_t depth = 0;
        for (size_t at = m_position; at < m_tokens.size(); ++at) {
            if (m_tokens[at].kind == TokenKind::Open) ++depth;
            if (m_tokens[at].kind == TokenKind::Close && --depth == 0) return at;
        }
        return m_tokens.size() - 1;
    }

    // "(expression) of object": the expression once for each value of the
    // object, with "it" that value. The object is parsed first, since its
    // type is the type of "it" in the expression.
    NodePointer EachOf() {
        const size_t open = m_position;
        const size_t close = MatchingClose();
        // Skips the closing parenthesis and the "of". In "(it + 1) of (1; 2)" the first
        // parenthesis is token 0 and its partner token 4, so the object starts at token 6.
        m_position = close + 2;
        NodePointer object = Unary();
        const size_t end = m_position;
        // Goes back to the token after the opening parenthesis, now that the type of "it" is
        // known. In the example that is token 1, and "it" is an Integer.
        m_position = open + 1;
        m_itTypes.push_back(object->type);
        NodePointer expression = Expression();
        m_itTypes.pop_back();
        // The expression has to use up exactly what the parentheses hold; stopping earlier means
        // there are stray tokens inside.
        if (m_position != close) throw ParsingFailure();
        // Continues after the object, which was parsed first although it stands last in the text.
        m_position = end;
        // Plural if either side is: several objects give several results, and so does one object
        // with a plural expression.
        NodePointer node = Make(NodeKind::Each, expression->type, object->plural || expression->plural);
        node->inner = expression->inner;
        // The object is child 0 and the expression child 1, the order of evaluation rather than of
        // the text.
        node->children.push_back(std::move(object));
        node->children.push_back(std::move(expression));
        return node;
    }

    // "as string" after a value: every value as its text.
    NodePointer Casts(NodePointer node) {
        ChainDepth chain(m_depth);
        while (IsWord("as")) {
            chain.Link();
            Advance();
            // "as" followed by another word is reported as an undefined operation, not as a
            // parsing failure.
            if (!IsWord("string")) throw OperationNotDefined(ConstData("as"));
            Advance();
            NodePointer cast = Make(NodeKind::AsString, Type::String, node->plural);
            cast->children.push_back(std::move(node));
            node = std::move(cast);
        }
        return node;
    }

    static NodePointer Filter(NodePointer node, NodePointer condition) {
        RequireBoolean(*condition);
        // Plural even for a singular input, because a filter may leave nothing. The result
        // therefore can't be compared directly, though "exists" and "number of" accept it.
        NodePointer whose = Make(NodeKind::Whose, node->type, true);
        whose->inner = node->inner;
        whose->children.push_back(std::move(node));
        whose->children.push_back(std::move(condition));
        return whose;
    }

    // castable: "as string" may follow; the object of a property is not,
    // so that a cast applies to the property ("name of it as string").
    NodePointer Unary(bool castable = true) {
        Depth depth(m_depth);
        if (IsWord("not")) {
            Advance();
            // The operand is one unary term, so "not" binds tighter than a comparison. "not 1 = 2"
            // tries to negate the 1 and throws; it has to be written "not (1 = 2)".
            NodePointer operand = Unary();
            RequireBoolean(*operand);
            NodePointer node = Make(NodeKind::Not, Type::Boolean, false);
            node->children.push_back(std::move(operand));
            return node;
        }
        if (IsWord("exists")) {
            Advance();
            NodePointer node = Make(NodeKind::Exists, Type::Boolean, false);
            // Neither type nor number is checked: plural operands are accepted, and the result is
            // one Boolean.
            node->children.push_back(Unary());
            return node;
        }
        // Turns a plural into a singular Integer, and takes just one unary term, so "number of
        // items > 3" compares the count.
        if (IsWord("number") && IsWord("of", 1)) {
            Advance(2);
            NodePointer node = Make(NodeKind::NumberOf, Type::Integer, false);
            node->children.push_back(Unary());
            return node;
        }
        // "first n of" a text: its first n characters.
        if (IsWord("first") && (Peek(1).kind == TokenKind::Integer || Peek(1).kind == TokenKind::Open)) {
            Advance();
            NodePointer count = Primary();
            RequireSingular(*count);
            if (Comparable(*count) != Type::Integer) throw IncompatibleTypes();
            ExpectWord("of");
            // A cast is allowed to bind to the object here. In "first 3 of 12345 as string" the
            // number becomes text first, which passes the check below and gives "123".
            NodePointer object = Unary();
            if (!IsTextual(object->type) && !(object->type == Type::Timed && IsTextual(object->inner))) {
                throw OperationNotDefined(ConstData("first"));
            }
            NodePointer node = Make(NodeKind::Property, Type::String, object->plural);
            node->text = "first";
            node->children.push_back(std::move(object));
            node->children.push_back(std::move(count));
            return node;
        }
        // Must come before Postfix, which would parse the parentheses as a plain group, with no
        // type for "it". MatchingClose returns an absolute index while IsWord expects an offset,
        // hence the subtraction.
        if (Peek().kind == TokenKind::Open && IsWord("of", MatchingClose() + 1 - m_position)) {
            NodePointer node = EachOf();
            return castable ? Casts(std::move(node)) : std::move(node);
        }
        size_t words = 0;
        if (const PropertyForm* form = PropertyAt(words)) {
            Advance(words);
            // Stays null for forms without an argument, and Property then adds no second child.
            NodePointer argument;
            if (form->takesArgument) {
                argument = Primary();
                RequireSingular(*argument);
                if (!IsTextual(argument->type)) throw IncompatibleTypes();
            }
            NodePointer condition;
            if (IsWord("whose")) {
                Advance();
                ExpectOpen();
                // The condition stands before the object, so the type of "it" comes from the
                // phrase alone. In "ip interfaces whose (not loopback of it) of network" it is
                // IpInterface.
                m_itTypes.push_back(PhraseType(form->canonical));
                condition = Expression();
                // Popped before the object is parsed, so an "it" in the object means the one of
                // the surrounding expression.
                m_itTypes.pop_back();
                ExpectClose();
            }
            ExpectWord("of");
            // The object takes any "whose" that follows it: "names of processes whose (...)"
            // filters the processes, not the names.
            NodePointer object = Unary(false);
            NodePointer node = Property(form->canonical, std::move(object), std::move(argument));
            if (condition) node = Filter(std::move(node), std::move(condition));
            return castable ? Casts(std::move(node)) : std::move(node);
        }
        return Postfix(castable);
    }

    static NodePointer Property(const std::string& name, NodePointer object, NodePointer argument) {
        // Checks the pair of property and object type and derives the type of the result, which is
        // String unless a branch says otherwise. The object's type has to match exactly: a timed
        // value is not unwrapped here.
        Type from = object->type;
        Type type = Type::String;
        bool defined = false;
        bool many = false;  // several values of one object
        if (name == "name") {
            defined = from == Type::OperatingSystem || from == Type::Process || from == Type::Site ||
                      from == Type::File || from == Type::User;
        } else if (name == "release") {
            defined = from == Type::OperatingSystem;
        } else if (name == "size" || name == "modification time") {
            defined = from == Type::File;
            // Both are plain integers, so a modification time can't be compared with "now", which
            // is a Time.
            type = Type::Integer;
        } else if (name == "sha1") {
            defined = from == Type::File;
        } else if (name == "id") {
            defined = from == Type::Item;
            type = Type::Integer;
        } else if (name == "header") {
            defined = from == Type::Item;
        } else if (name == "length") {
            defined = IsTextual(from);
            type = Type::Integer;
        } else if (name == "relevant") {
            defined = from == Type::Item;
            type = Type::Boolean;
        } else if (name == "active count" || name == "first active count") {
            defined = from == Type::Action;
            type = Type::Integer;
        } else if (name == "active start time") {
            defined = from == Type::Action;
            type = Type::Time;
        } else if (name == "locked") {
            defined = from == Type::ActionLockState;
            type = Type::Boolean;
        } else if (name == "boot time") {
            defined = from == Type::OperatingSystem;
            type = Type::Time;
        } else if (name == "version") {
            defined = from == Type::Client;
            type = Type::Version;
        } else if (name == "ip interface" || name == "adapter") {
            defined = from == Type::Network;
            type = PhraseType(name);
            // The result is plural even if the text says "adapter of network", since the number of
            // values, not the spelling, decides.
            many = true;
        } else if (name == "gateway list") {
            defined = from == Type::Adapter;
            type = Type::GatewayList;
        } else if (name == "mac address" || name == "cidr string") {
            defined = from == Type::IpInterface;
        } else if (name == "address") {
            defined = from == Type::IpInterface || from == Type::GatewayList;
            // An interface has one address, a gateway list may have several, so the same word is
            // singular for one and plural for the other.
            many = from == Type::GatewayList;
        } else if (name == "loopback") {
            defined = from == Type::IpInterface;
            type = Type::Boolean;
        } else if (name == "subnet mask") {
            defined = from == Type::Adapter;
        }
        if (!defined) throw OperationNotDefined(ConstData(name.c_str()));
        NodePointer node = Make(NodeKind::Property, type, object->plural || many);
        node->text = name;
        node->children.push_back(std::move(object));
        // The argument, when there is one, is child 1, after the object.
        if (argument) node->children.push_back(std::move(argument));
        return node;
    }

    NodePointer Postfix(bool castable) {
        NodePointer node = Primary();
        ChainDepth chain(m_depth);
        while (IsWord("whose") || (castable && IsWord("as"))) {
            chain.Link();
            // Reached only when casts are allowed, because the loop condition lets "as" through
            // only then. Filters and casts may alternate, each applying to everything before it.
            if (IsWord("as")) {
                node = Casts(std::move(node));
                continue;
            }
            Advance();
            ExpectOpen();
            // The innermost type is on top of the stack, so in nested conditions "it" means the
            // nearest value being filtered.
            m_itTypes.push_back(node->type);
            NodePointer condition = Expression();
            m_itTypes.pop_back();
            ExpectClose();
            node = Filter(std::move(node), std::move(condition));
        }
        return node;
    }

    NodePointer Literal(Type type) {
        NodePointer node = Make(NodeKind::Literal, type, false);
        // The type is stored twice, in the node for the checks made while parsing and in the value
        // it carries.
        node->value.type = type;
        return node;
    }

    // The singular text argument of an inspector.
    NodePointer TextArgument() {
        // Primary takes the shortest possible argument. "file "a" & "b"" is read as (file "a") &
        // "b" and throws; the joined name needs parentheses, as in file ("a" & "b").
        NodePointer argument = Primary();
        RequireSingular(*argument);
        if (!IsTextual(argument->type)) throw IncompatibleTypes();
        return argument;
    }

    // The name in the node's text tells inspectors apart. Arguments are added by the caller as
    // children.
    NodePointer Inspector(const std::string& name, Type type, bool plural) {
        NodePointer node = Make(NodeKind::Object, type, plural);
        node->text = name;
        return node;
    }

    NodePointer Primary() {
        Depth depth(m_depth);
        const Token& token = Peek();
        switch (token.kind) {
            case TokenKind::Integer: {
                NodePointer node = Literal(Type::Integer);
                node->value.integer = token.number;
                Advance();
                return node;
            }
            case TokenKind::String: {
                NodePointer node = Literal(Type::String);
                node->value.text = token.text;
                Advance();
                return node;
            }
            case TokenKind::Open: {
                Advance();
                // Parentheses leave no node of their own and hold a full expression, lists
                // included, so a group stays plural: "(1; 2) = 1" throws
                // SingularExpressionRequired.
                NodePointer node = Expression();
                ExpectClose();
                return node;
            }
            case TokenKind::Word:
                return WordPrimary();
            // Tokens that can't start a value end here, for example the closing one of an empty
            // pair of parentheses.
            default:
                throw ParsingFailure();
        }
    }

    NodePointer WordPrimary() {
        // Tries the inspectors one after another and consumes nothing until a whole phrase has
        // matched, so phrases that share a first word, like "current user" and "current site",
        // don't disturb each other.
        if (IsWord("true") || IsWord("false")) {
            NodePointer node = Literal(Type::Boolean);
            node->value.boolean = IsWord("true");
            Advance();
            return node;
        }
        if (IsWord("it")) {
            // An empty stack means that no "whose" and no "(...) of" surrounds this word.
            if (m_itTypes.empty()) throw ItUsedWithoutWhose();
            Advance();
            // Singular even when the filtered object is plural, because "it" stands for one value
            // at a time.
            return Make(NodeKind::It, m_itTypes.back(), false);
        }
        if (IsWord("file")) {
            Advance();
            NodePointer node = Inspector("file", Type::File, false);
            node->children.push_back(TextArgument());
            return node;
        }
        if (IsWord("operating") && IsWord("system", 1)) {
            Advance(2);
            return Inspector("operating system", Type::OperatingSystem, false);
        }
        if (IsWord("processes")) {
            Advance();
            return Inspector("processes", Type::Process, true);
        }
        if (IsWord("application") && IsWord("events", 1)) {
            Advance(2);
            NodePointer node = Inspector("application events", Type::Time, true);
            node->children.push_back(TextArgument());
            return node;
        }
        if (IsWord("process")) {
            Advance();
            NodePointer node = Inspector("process", Type::Process, false);
            node->children.push_back(TextArgument());
            return node;
        }
        // The clock: now, a time text in the local zone, the server's
        // apparent date; the intervals of a day, an hour and a minute.
        if (IsWord("now")) {
            Advance();
            return Inspector("now", Type::Time, false);
        }
        if (IsWord("local") && IsWord("time", 1)) {
            Advance(2);
            NodePointer node = Inspector("local time", Type::Time, false);
            node->children.push_back(TextArgument());
            return node;
        }
        if (IsWord("apparent") && IsWord("registration", 1) && IsWord("server", 2) && IsWord("time", 3)) {
            Advance(4);
            return Inspector("apparent registration server time", Type::Time, false);
        }
        for (const auto& [word, seconds] : {std::pair<const char*, int64_t>{"day", 86400}, {"hour", 3600},
                                            {"minute", 60}, {"second", 1}}) {
            if (!IsWord(word)) continue;
            Advance();
            NodePointer node = Literal(Type::Interval);
            // Intervals are held in microseconds: "hour" is 3600 * 1000000 = 3600000000, which is
            // too large for 32 bits.
            node->value.integer = seconds * 1000000;
            return node;
        }
        if (IsWord("current") && IsWord("user", 1)) {
            Advance(2);
            return Inspector("current user", Type::User, false);
        }
        if (IsWord("client")) {
            Advance();
            return Inspector("client", Type::Client, false);
        }
        if (IsWord("current") && IsWord("site", 1)) {
            Advance(2);
            return Inspector("current site", Type::Site, false);
        }
        if (IsWord("sites")) {
            Advance();
            return Inspector("sites", Type::Site, true);
        }
        if (IsWord("items")) {
            Advance();
            return Inspector("items", Type::Item, true);
        }
        if (IsWord("relevant") && IsWord("items", 1)) {
            Advance(2);
            return Inspector("relevant items", Type::Item, true);
        }
        if (IsWord("setting") || IsWord("world")) {
            // Copied before advancing, so that one branch can serve both words and keep the one
            // that was written.
            std::string name = Peek().text;
            Advance();
            NodePointer node = Inspector(name, Type::String, false);
            node->children.push_back(TextArgument());
            return node;
        }
        if (IsWord("wake") && IsWord("on", 1) && IsWord("lan", 2) && IsWord("subnet", 3)) {
            Advance(4);
            return Inspector("wake on lan subnet", Type::String, false);
        }
        // The action the evaluation is at, the running one, or the one with
        // an id; the action lock.
        if (IsWord("action") && IsWord("lock", 1) && IsWord("state", 2)) {
            Advance(3);
            return Inspector("action lock state", Type::ActionLockState, false);
        }
        if (IsWord("active") && IsWord("action", 1)) {
            Advance(2);
            return Inspector("active action", Type::Action, false);
        }
        // Has to come after the test for "action lock state", which would otherwise be cut off
        // after its first word.
        if (IsWord("action")) {
            Advance();
            NodePointer node = Inspector("action", Type::Action, false);
            TokenKind next = Peek().kind;
            // The id is optional: "action 12" gets one child and "action" alone none, which is how
            // the two are told apart later.
            if (next == TokenKind::Integer || next == TokenKind::Open) {
                NodePointer id = Primary();
                RequireSingular(*id);
                if (Comparable(*id) != Type::Integer) throw IncompatibleTypes();
                node->children.push_back(std::move(id));
            }
            return node;
        }
        if (IsWord("html")) {
            Advance();
            NodePointer node = Inspector("html", Type::Html, false);
            node->children.push_back(TextArgument());
            return node;
        }
        if (IsWord("timed")) {
            Advance();
            NodePointer value = Primary();
            RequireSingular(*value);
            // Timed is not among the accepted types, so "timed" can't be nested and the inner type
            // set here is itself never Timed.
            if (value->type != Type::Boolean && value->type != Type::Integer && !IsTextual(value->type)) {
                throw OperationNotDefined(ConstData("timed"));
            }
            NodePointer node = Inspector("timed", Type::Timed, false);
            node->inner = value->type;
            node->children.push_back(std::move(value));
            return node;
        }
        if (IsWord("network")) {
            Advance();
            return Inspector("network", Type::Network, false);
        }
        if (IsWord("main") && IsWord("gather", 1) && IsWord("service", 2)) {
            Advance(3);
            return Inspector("main gather service", Type::Service, false);
        }
        if (IsWord("relay") && IsWord("service", 1)) {
            Advance(2);
            return Inspector("relay service", Type::Service, false);
        }
        if (IsWord("callback") && IsWord("probe", 1)) {
            Advance(2);
            return Inspector("callback probe", Type::String, true);
        }
        if (IsWord("throw")) {
            Advance();
            // Typed as a singular Boolean, so it can stand where a condition or an operand of
            // "and" is required.
            NodePointer node = Inspector("throw", Type::Boolean, false);
            node->children.push_back(TextArgument());
            TokenKind next = Peek().kind;
            // The second argument is optional and may have any type, as long as it is singular.
            if (next == TokenKind::String || next == TokenKind::Integer || next == TokenKind::Open) {
                NodePointer payload = Primary();
                RequireSingular(*payload);
                node->children.push_back(std::move(payload));
            }
            return node;
        }
        // Also the end for property words that lack their "of", such as a lone "name".
        throw ParsingFailure();
    }

    // Not changed after construction, so the references that Peek hands out stay valid while the
    // parser moves on.
    std::vector<Token> m_tokens;
    // Mostly moves forward, but EachOf also sets it back, so a rule must not assume that earlier
    // tokens are done with.
    size_t m_position = 0;
    // Shared by Depth and ChainDepth, so that recursion and long chains draw on the same limit.
    uint32_t m_depth = 0;
    // The type "it" stands for in each enclosing "whose".
    std::vector<Type> m_itTypes;
};

}  // namespace

// Each call gets a fresh parser, so no state passes from one text to the next. Exceptions from the
// lexer and the rules go through to the caller.
std::unique_ptr<Node> Parse(const std::string& text) { return Parser(text).ParseAll(); }

}  // namespace engine
