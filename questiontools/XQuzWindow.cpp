#include "questiontools/XQuzWindow.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "foundation/bytes/ConstData.h"
#include "questiontools/EvaluateFile.h"
#include "questiontools/QuestionAreaText.h"
#include "questiontools/QuzTemporaryFile.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileReader.h"
#include "runtime/files/FileReadingPath.h"
#include "runtime/files/FileSystemCalls.h"

// The toolkit's texts are const (the X headers offer that typing), so the
// fixed names and tables below need no casts. The X headers come last: their
// macros (None, Bool, Status) must not reach the headers above.
#define _CONST_X_STRING
#include <X11/Intrinsic.h>
#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <X11/Xaw/AsciiText.h>
#include <X11/Xaw/Command.h>
#include <X11/Xaw/Dialog.h>
#include <X11/Xaw/Form.h>
#include <X11/Xaw/TextSrc.h>
#include <X11/Xlib.h>

namespace {

constexpr char cApplicationClass[] = "quz";
constexpr char cFirstQuestion[] = "Q: now";
constexpr char cNoTemporaryFile[] = "Unable to create temp file for storing intermediate results.";
constexpr char cEvaluationFailed[] = "Error processing temporary file.";

// Applied to the shell and to the question area: the window manager's
// delete request, and Ctrl+Q for the questions without answers.
constexpr char cTranslations[] = "#override\n\t\t<Message>WM_PROTOCOLS:  SystemMenuClose()\n\t\tCtrl<Key>Q: Eval_Q()\n";
// The "quz" button's accelerators, installed on the question area so that
// they work while the user types there.
constexpr char cAccelerators[] = "#override\n\t\tCtrl<Key>T:\tEval_T()\n\t\tCtrl<Key>A:\tEval_A()\n";

constexpr Dimension cQuestionAreaWidth = 400;
constexpr Dimension cQuestionAreaHeight = 500;
constexpr Dimension cFileNameWidth = 200;

// What eval_command is told to do; the button passes none, which means
// cAnswers.
struct EvalFlags {
    bool evaluate;
    bool showTiming;
    bool showErrors;
};
constexpr EvalFlags cQuestionsOnly{false, false, false};
constexpr EvalFlags cAnswers{true, false, true};
constexpr EvalFlags cAnswersAndTimes{true, true, true};

void SetText(Widget source, XawAsciiType type, const char* string) {
    Arg args[2];
    XtSetArg(args[0], XtNtype, type);
    XtSetArg(args[1], XtNstring, string);
    XtSetValues(source, args, XtNumber(args));
}

}  // namespace

XQuzWindow* XQuzWindow::s_window = nullptr;

XQuzWindow::XQuzWindow(int& argc, char** argv) {
    s_window = this;
    m_shell = XtOpenApplication(&m_application, cApplicationClass, nullptr, 0, &argc, argv, nullptr,
                                applicationShellWidgetClass, nullptr, 0);
    // The toolkit keeps the table itself, so it lives as long as the program.
    static XtActionsRec actions[] = {
        {"Eval_Q", &XQuzWindow::Eval_Q},
        {"Eval_A", &XQuzWindow::Eval_A},
        {"Eval_T", &XQuzWindow::Eval_T},
        {"SystemMenuClose", &XQuzWindow::SystemMenuClose},
    };
    XtAppAddActions(m_application, actions, XtNumber(actions));
    BuildWidgets();
}

XQuzWindow::~XQuzWindow() {
    XtDestroyApplicationContext(m_application);
    if (s_window == this) s_window = nullptr;
}

void XQuzWindow::BuildWidgets() {
    XtAccelerators accelerators = XtParseAcceleratorTable(cAccelerators);
    XtTranslations translations = XtParseTranslationTable(cTranslations);
    Arg args[10];
    Cardinal n = 0;

    m_form = XtCreateManagedWidget("form", formWidgetClass, m_shell, nullptr, 0);

    XtSetArg(args[0], XtNlabel, "Quit");
    m_quit = XtCreateManagedWidget("quit", commandWidgetClass, m_form, args, 1);
    XtAddCallback(m_quit, XtNcallback, &XQuzWindow::quit_command, nullptr);

    n = 0;
    XtSetArg(args[n], XtNlabel, "Quz"), ++n;
    XtSetArg(args[n], XtNfromHoriz, m_quit), ++n;
    XtSetArg(args[n], XtNaccelerators, accelerators), ++n;
    m_quz = XtCreateManagedWidget("quz", commandWidgetClass, m_form, args, n);
    XtAddCallback(m_quz, XtNcallback, &XQuzWindow::eval_command, nullptr);

    n = 0;
    XtSetArg(args[n], XtNfromVert, m_quz), ++n;
    XtSetArg(args[n], XtNtype, XawAsciiString), ++n;
    XtSetArg(args[n], XtNwidth, cQuestionAreaWidth), ++n;
    XtSetArg(args[n], XtNheight, cQuestionAreaHeight), ++n;
    XtSetArg(args[n], XtNstring, cFirstQuestion), ++n;
    XtSetArg(args[n], XtNscrollHorizontal, XawtextScrollAlways), ++n;
    XtSetArg(args[n], XtNscrollVertical, XawtextScrollAlways), ++n;
    XtSetArg(args[n], XtNeditType, XawtextEdit), ++n;
    m_text = XtCreateManagedWidget("text", asciiTextWidgetClass, m_form, args, n);
    XtOverrideTranslations(m_text, translations);

    // Its label is its name.
    m_open = XtCreateManagedWidget("open", commandWidgetClass, m_form, nullptr, 0);

    n = 0;
    XtSetArg(args[n], XtNfromHoriz, m_quz), ++n;
    XtSetArg(args[n], XtNtype, XawAsciiString), ++n;
    XtSetArg(args[n], XtNstring, QuestionAreaText::cFileNamePrefix.data()), ++n;
    XtSetArg(args[n], XtNwidth, cFileNameWidth), ++n;
    XtSetArg(args[n], XtNeditType, XawtextEdit), ++n;
    XtSetArg(args[n], XtNinsertPosition, QuestionAreaText::cFileNamePrefix.size()), ++n;
    m_fileName = XtCreateManagedWidget("filename", asciiTextWidgetClass, m_form, args, n);
    m_fileNameSource = XawTextGetSource(m_fileName);

    XtSetArg(args[0], XtNfromHoriz, m_fileName);
    XtSetValues(m_open, args, 1);
    XtAddCallback(m_open, XtNcallback, &XQuzWindow::open_command, this);
    XtSetArg(args[0], XtNdataCompression, False);
    XtSetValues(m_fileNameSource, args, 1);
    XtAddCallback(m_fileNameSource, XtNcallback, &XQuzWindow::text_call, this);

    XtInstallAccelerators(m_text, m_quz);
    XtRealizeWidget(m_shell);
    XtOverrideTranslations(m_shell, translations);
    Display* display = XtDisplay(m_shell);
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, XtWindow(m_shell), &deleteWindow, 1);
}

void XQuzWindow::Run() {
    XtAppMainLoop(m_application);
    // The loop ends only when the application context is told to exit,
    // which nothing here does; end as quit would.
    EndProgram();
}

void XQuzWindow::EndProgram() {
    if (s_window && s_window->m_shell) XtDestroyApplicationContext(s_window->m_application);
    std::exit(0);
}

std::string XQuzWindow::TextOf(Widget text) {
    Widget source = XawTextGetSource(text);
    const XawTextPosition end = XawTextSourceScan(source, 0, XawstAll, XawsdRight, 1, True);
    std::string whole;
    for (XawTextPosition position = 0; position < end;) {
        XawTextBlock block;
        const XawTextPosition next =
            XawTextSourceRead(source, position, &block, static_cast<int>(end - position));
        if (next <= position || block.length <= 0) break;
        whole.append(block.ptr, static_cast<size_t>(block.length));
        position = next;
    }
    return whole;
}

void XQuzWindow::Evaluate(bool evaluate, bool showTiming, bool showErrors) {
    QuzTemporaryFile questions;
    if (!questions.Made()) {
        MessageBox(cNoTemporaryFile);
        return;
    }
    if (!SaveFile(questions.Descriptor())) return;
    QuzTemporaryFile answers;
    if (!answers.Made()) {
        MessageBox(cNoTemporaryFile);
        return;
    }
    // The tools never ask for the type lines.
    if (!evaluateFile(questions.Location().FullPathName(), answers.Location().FullPathName(), showErrors, showTiming,
                      evaluate, false)) {
        MessageBox(cEvaluationFailed);
        return;
    }
    LoadFile(answers.Location().FullPathName());
}

bool XQuzWindow::SaveFile(int descriptor) {
    const std::string text = TextOf(m_text);
    for (size_t written = 0; written < text.size();) {
        const ssize_t n = FileSystemCalls::The().Write(descriptor, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

bool XQuzWindow::LoadFile(const char* path) {
    try {
        FileReadingPath file{FileLocation(path)};
        const uint64_t length = file.Length();
        // A text widget holds no more than its positions count.
        if (length > INT32_MAX) return false;
        std::string bytes(static_cast<size_t>(length), '\0');
        FileReader reader(file, 0);
        reader >> Data(reinterpret_cast<byte*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
        SetQuestionText(QuestionAreaText::FromFile(ConstData(bytes.data(), static_cast<uint32_t>(bytes.size()))));
        return true;
    } catch (const FileIOError&) {
        return false;
    }
}

void XQuzWindow::SetQuestionText(const std::string& text) {
    // Also ends a view of a file (Return in the file-name field): the area
    // holds a text of its own again.
    SetText(XawTextGetSource(m_text), XawAsciiString, text.c_str());
}

void XQuzWindow::ShowFileInQuestionArea(const std::string& path) {
    // The source opens and reads the file while the values are set.
    SetText(XawTextGetSource(m_text), XawAsciiFile, path.c_str());
}

void XQuzWindow::ResetFileNameField() {
    m_busy = true;
    const XawTextPosition prefix = static_cast<XawTextPosition>(QuestionAreaText::cFileNamePrefix.size());
    const XawTextPosition end = XawTextSourceScan(m_fileNameSource, 0, XawstAll, XawsdRight, 1, True);
    const std::string text = TextOf(m_fileName);
    XawTextBlock nothing{0, 0, const_cast<char*>(""), XawFmt8Bit};
    if (text.compare(0, QuestionAreaText::cFileNamePrefix.size(), QuestionAreaText::cFileNamePrefix) == 0) {
        if (end > prefix) XawTextReplace(m_fileName, prefix, end, &nothing);
    } else {
        // The user edited the prefix itself: the field gets it back whole.
        XawTextBlock whole{0, static_cast<int>(prefix), const_cast<char*>(QuestionAreaText::cFileNamePrefix.data()),
                           XawFmt8Bit};
        XawTextReplace(m_fileName, 0, end, &whole);
    }
    // A long name left the field scrolled sideways, and the toolkit scrolls
    // only as far as the insertion point needs: showing the field's first
    // character brings its start back into view, prefix and all, before the
    // insertion point goes behind the prefix.
    XawTextSetInsertionPoint(m_fileName, 0);
    XawTextSetInsertionPoint(m_fileName, prefix);
    Arg args[1];
    XtSetArg(args[0], XtNdisplayPosition, 0);
    XtSetValues(m_fileName, args, 1);
    m_busy = false;
}

void XQuzWindow::Open() {
    const std::string name = QuestionAreaText::FileNameOf(TextOf(m_fileName));
    ResetFileNameField();
    LoadFile(name.c_str());
}

void XQuzWindow::FileNameChanged() {
    if (m_busy || m_returnPending) return;
    if (!QuestionAreaText::EndsInLineBreak(TextOf(m_fileName))) return;
    // The field is changed while the key's own action is still placing the
    // insertion point after the line break; the field is reset once that
    // action is over, else the point would stand one past the prefix.
    m_returnPending = true;
    XtAppAddTimeOut(m_application, 0, &XQuzWindow::file_name_returned, this);
}

void XQuzWindow::FileNameReturned() {
    m_returnPending = false;
    std::string field = TextOf(m_fileName);
    if (!QuestionAreaText::EndsInLineBreak(field)) return;
    field.pop_back();
    const std::string name = QuestionAreaText::FileNameOf(field);
    ResetFileNameField();
    ShowFileInQuestionArea(name);
}

void XQuzWindow::MessageBox(const char* text) {
    Widget popup = XtCreatePopupShell("xQuz", transientShellWidgetClass, m_shell, nullptr, 0);
    Arg args[1];
    XtSetArg(args[0], XtNlabel, text);
    Widget dialog = XtCreateManagedWidget("messagebox", dialogWidgetClass, popup, args, 1);
    XawDialogAddButton(dialog, "Ok", &XQuzWindow::close_dialog, popup);
    XtPopup(popup, XtGrabNone);
}

void XQuzWindow::quit_command(Widget, void*, void*) { EndProgram(); }

void XQuzWindow::eval_command(Widget, void* flags, void*) {
    const EvalFlags& chosen = flags ? *static_cast<const EvalFlags*>(flags) : cAnswers;
    if (s_window) s_window->Evaluate(chosen.evaluate, chosen.showTiming, chosen.showErrors);
}

void XQuzWindow::open_command(Widget, void* window, void*) { static_cast<XQuzWindow*>(window)->Open(); }

void XQuzWindow::text_call(Widget, void* window, void*) { static_cast<XQuzWindow*>(window)->FileNameChanged(); }

void XQuzWindow::file_name_returned(void* window, XtIntervalId*) {
    static_cast<XQuzWindow*>(window)->FileNameReturned();
}

void XQuzWindow::close_dialog(Widget, void* shell, void*) { XtDestroyWidget(static_cast<Widget>(shell)); }

void XQuzWindow::Eval_Q(Widget widget, XEvent*, String*, Cardinal*) {
    eval_command(widget, const_cast<EvalFlags*>(&cQuestionsOnly), nullptr);
}

void XQuzWindow::Eval_A(Widget widget, XEvent*, String*, Cardinal*) {
    eval_command(widget, const_cast<EvalFlags*>(&cAnswers), nullptr);
}

void XQuzWindow::Eval_T(Widget widget, XEvent*, String*, Cardinal*) {
    eval_command(widget, const_cast<EvalFlags*>(&cAnswersAndTimes), nullptr);
}

void XQuzWindow::SystemMenuClose(Widget widget, XEvent* event, String*, Cardinal*) {
    if (event->type != ClientMessage) return;
    Display* display = XtDisplay(widget);
    // Looked up only if they exist: a server that never heard of them sent
    // no such request.
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", True);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", True);
    if (protocols == None || deleteWindow == None) return;
    if (event->xclient.message_type != protocols) return;
    if (static_cast<Atom>(event->xclient.data.l[0]) != deleteWindow) return;
    EndProgram();
}
