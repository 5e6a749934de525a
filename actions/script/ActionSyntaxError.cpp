#include "actions/script/ActionSyntaxError.h"

#include <exception>

std::string GetActionSyntaxErrorString() {
    if (!std::current_exception()) return "Unknown ActionSyntaxError.";
    try {
        throw;
    } catch (const ElseifWithoutIf&) {
        return "ElseIf encountered without If.";
    } catch (const ElseWithoutIf&) {
        return "Else encountered without If.";
    } catch (const EndifWithoutIf&) {
        return "Endif encountered without If.";
    } catch (const ElseifAfterElse&) {
        return "Elseif encountered after Else.";
    } catch (const ElseAfterElse&) {
        return "Else encountered after Else.";
    } catch (const MissingEndif&) {
        return "Missing Endif.";
    } catch (const MissingCreateFileDelimiter&) {
        return "Missing 'createfile until' end delimiter.";
    } catch (const SubstitutionError&) {
        return "Relevance substitution error.";
    } catch (const UnknownCommand&) {
        return "Unknown action command.";
    } catch (const PrefetchCommandSyntaxError&) {
        return "Prefetch command syntax error.";
    } catch (const DownloadNameError&) {
        return "Download name is invalid.";
    } catch (const ActionSyntaxError&) {
        return "Non-specific syntax error.";
    } catch (...) {
        // Any other exception has no syntax sentence; the caller still gets one.
        return "Unknown ActionSyntaxError.";
    }
}
