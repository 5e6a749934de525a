// XQuzWindow: xQuz's one window, Athena widgets in an application shell of
// class "quz": the buttons "quit", "quz" and "open", the question area
// "text" holding a question document (at first "Q: now") and the file-name
// field "filename" behind its fixed prefix "filename: ". The "quz" button,
// Ctrl+A and Ctrl+T in the question area replace the document by its answer
// document (Ctrl+T with "T: " lines), Ctrl+Q rewrites it without answers;
// the evaluation goes through two private temporary files (QuzTemporaryFile)
// and evaluateFile, so the engine must be bound and the storage layout set
// (the tools' start-up) first. "open", or Return in the file-name field,
// loads the named file. "Quit", and the window manager's request to delete
// the window, end the process with status 0.
//
// The toolkit's callbacks and actions reach the one window of the process,
// which the constructor registers: at most one exists at a time. Everything
// runs on the main thread inside the toolkit's callbacks, so the window does
// not react while an evaluation runs. Nothing here throws: toolkit errors
// end the process as the toolkit does (an unopenable display among them).
#pragma once

#include <string>

// The toolkit's handle types, as the Intrinsics declare them, so users of
// this header need not see the X headers and their macros.
typedef struct _WidgetRec* Widget;
typedef struct _XtAppStruct* XtAppContext;

class XQuzWindow {
public:
    // Opens the application on the display the toolkit's standard options
    // (or DISPLAY) name, removing those options from argc and argv, builds
    // and realizes the window and announces WM_DELETE_WINDOW.
    XQuzWindow(int& argc, char** argv);
    // Destroys the application context, closing the display.
    ~XQuzWindow();
    XQuzWindow(const XQuzWindow&) = delete;
    XQuzWindow& operator=(const XQuzWindow&) = delete;

    // The toolkit's event loop; the process ends inside it (quit or close).
    [[noreturn]] void Run();

    // The evaluation of the question area (eval_command): the area is saved
    // to one temporary file, evaluateFile answers it into another, and the
    // answers replace the area's text. No temporary name: a message box
    // "Unable to create temp file for storing intermediate results."; a
    // failed evaluateFile: "Error processing temporary file." and the area
    // unchanged; a failed save: nothing, without a message. Both files are
    // gone afterwards.
    void Evaluate(bool evaluate, bool showTiming, bool showErrors);
    // "open" (open_command): loads the file the field names and resets the
    // field to its prefix, the insertion point after it. An unreadable file
    // leaves the area as it was, without a message.
    void Open();
    // Puts a regular file's text into the question area (QuestionAreaText::
    // FromFile); false, the area unchanged, when it cannot be read whole.
    bool LoadFile(const char* path);
    // Writes the question area's whole text to an open descriptor; false
    // when a write fails.
    bool SaveFile(int descriptor);
    // A pop-up "xQuz" with a dialog "messagebox" showing the text and an
    // "Ok" button that closes it; no grab, so several may be open.
    void MessageBox(const char* text);

    // What tests drive and look at.
    XtAppContext Application() const { return m_application; }
    Widget Shell() const { return m_shell; }
    Widget QuitButton() const { return m_quit; }
    Widget QuzButton() const { return m_quz; }
    Widget OpenButton() const { return m_open; }
    Widget QuestionArea() const { return m_text; }
    Widget FileNameField() const { return m_fileName; }
    // The whole text a text widget holds, read through its text source (for
    // a file view: what the view shows, edits included).
    static std::string TextOf(Widget text);

private:
    void BuildWidgets();
    void ResetFileNameField();
    void FileNameChanged();
    void FileNameReturned();
    void ShowFileInQuestionArea(const std::string& path);
    void SetQuestionText(const std::string& text);

    // The toolkit's entry points, named as the toolkit knows them.
    static void quit_command(Widget, void*, void*);
    static void eval_command(Widget, void* flags, void*);
    static void open_command(Widget, void* window, void*);
    static void text_call(Widget, void* window, void*);
    static void close_dialog(Widget, void* shell, void*);
    static void file_name_returned(void* window, unsigned long*);
    static void Eval_Q(Widget, union _XEvent*, const char**, unsigned int*);
    static void Eval_A(Widget, union _XEvent*, const char**, unsigned int*);
    static void Eval_T(Widget, union _XEvent*, const char**, unsigned int*);
    static void SystemMenuClose(Widget, union _XEvent* event, const char**, unsigned int*);
    [[noreturn]] static void EndProgram();

    static XQuzWindow* s_window;

    XtAppContext m_application = nullptr;
    Widget m_shell = nullptr;
    Widget m_form = nullptr;
    Widget m_quit = nullptr;
    Widget m_quz = nullptr;
    Widget m_open = nullptr;
    Widget m_text = nullptr;
    Widget m_fileName = nullptr;
    Widget m_fileNameSource = nullptr;
    // The field's change callback resetting the field itself.
    bool m_busy = false;
    // Return was pressed in the field; the field is dealt with right after.
    bool m_returnPending = false;
};
