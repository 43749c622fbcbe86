#pragma once
class QTranslator;

// Qt's own Chinese texts (the standard buttons 确定, 取消, ... and the texts of Qt's dialogs),
// qtbase_zh_CN from Qt's translations folder, installed into the running application. Answers
// the installed translator (the application owns it), or nullptr when the file is missing or
// unreadable; the windows then keep Qt's English texts.
QTranslator *InstallQtTranslations();
