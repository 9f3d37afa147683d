// What the Qt layer's sources refer to from the parts of QScintilla we leave out of the
// build (the lexers and the QsciScintilla convenience class): the Edit control needs
// neither, so these answer that there is nothing there.
#include <Qsci/qsciscintilla.h>

#include "Scintilla.h"

// QsciScintillaBase links the lexer catalogue in at its first construction.
int Scintilla_LinkLexers() {
    return 1;
}

// The list box asks its owner whether it shows an auto-completion list; only a
// QsciScintilla can, and none is ever made.
bool QsciScintilla::isAutoCompletionList() const {
    return false;
}
