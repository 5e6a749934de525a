// ExpressionMessageMaker: turns the engine exception in flight into one line
// of English for a person or a report (property answers, relevance
// substitution, pages and compliance expressions). It implements the three
// exception handler interfaces and writes into a byte span its caller owns
// (the agent uses 256 bytes); a message longer than the span is cut at its
// end without a mark. It never allocates and never throws. Owned by its
// caller; main thread only.
//
//   byte area[256];
//   ExpressionMessageMaker messages{Data(area, sizeof area)};
//   try { ... } catch (...) { messages.HandleEvaluationException(); }
//   ConstData text = messages.Message();
#pragma once

#include "evaluation/exceptions/CoercionExceptionHandler.h"
#include "evaluation/exceptions/EvaluationExceptionHandler.h"
#include "foundation/bytes/ConstData.h"

class ExpressionMessageMaker : public CoercionExceptionHandler, public EvaluationExceptionHandler {
public:
    // The size of the message areas the agent gives a maker.
    static constexpr uint32_t cMessageCapacity = 256;

    explicit ExpressionMessageMaker(Data area) : m_position(area), m_start(area.Start()) {}

    // Every dispatcher calls this first: the message is empty again.
    void Reset() override { m_position = Data(m_start, m_position.End()); }
    // The message: from the area's start to the write position.
    ConstData Message() const { return ConstData(m_start, m_position.Start()); }

    using CoercionExceptionHandler::Handle;
    using EvaluationExceptionHandler::Handle;

    void Handle(const std::bad_alloc& e) override;
    void Handle(const SingularExpressionRequired& e) override;
    void Handle(const BooleanExpressionRequired& e) override;
    void Handle(const IncompatibleTypes& e) override;
    void Handle(const ItUsedWithoutWhose& e) override;
    void Handle(const OperationNotDefined& e) override;
    void Handle(const ParsingFailure& e) override;
    void Handle(const WordTooLong& e) override;
    void Handle(const PhraseTooLong& e) override;
    void Handle(const StringConstantTooLong& e) override;
    void Handle(const UnfinishedStringConstant& e) override;
    void Handle(const StringEncodingError& e) override;
    void Handle(const IntegerConstantTooLarge& e) override;
    void Handle(const InvalidOperator& e) override;
    void Handle(const UnexpectedCharacter& e) override;
    void Handle(const TupleIndexOutOfRange& e) override;
    void Handle(const TupleIndexNotAnIntegerLiteral& e) override;
    void HandleOtherParsingException() override;

    void Handle(const ConversionHasWrongType& e) override;
    void HandleOtherCoercionException() override;

    void Handle(const InspectorInterruption& e) override;
    void Handle(const ArgumentDoesNotExist& e) override;
    void Handle(const ArgumentNotUnique& e) override;
    void Handle(const ValueNotConverted& e) override;
    void Handle(const NoInspectorContext& e) override;
    void Handle(const UserDefinedInspectionError& e) override;
    void Handle(const InspectorDefinedError& e) override;
    void Handle(const CannotEvaluateNow& e) override;
    void HandleOtherEvaluationException() override;

private:
    // As many bytes as still fit; the rest is dropped.
    void Append(ConstData text) { m_position = m_position << text; }
    // The first form with what() of a DebuggableException in flight, the
    // second for anything else.
    void AppendOther(const char* known, const char* unknown);

    Data m_position;
    byte* m_start;
};
