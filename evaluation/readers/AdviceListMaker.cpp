/*
 * Brackets a file's bytes: binding precedes the reset, and Commit waits until ReceiveEnd has
 * delivered the last line.
 */
#include "evaluation/readers/AdviceListMaker.h"

void AdviceListMaker::Start() {
    m_receiver.Reset();
    m_lines.Start();
}

void AdviceListMaker::End() {
    m_lines.ReceiveEnd();
    m_receiver.Commit();
    ReleaseAll();
}

void AdviceListMaker::StartFile(MessageFile& file) {
    m_receiver.StartFile(file);
    Start();
    m_receiver.PrepareForOptimizations();
}
