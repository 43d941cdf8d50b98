#!/usr/bin/python3
"""Generates core/errors/KErrorMsg_texts.inc: the UI texts of the error catalogue and
the error windows in English, Russian and German.

The table below is UTF-8. The output holds single-byte C++ literals: Russian
in Windows-1251, English and German in Windows-1252, bytes above 127 written
as \\x escapes. A text given as None is the English text.

Run from the repository root:  /usr/bin/python3 core/errors/KErrorMsg_texts.py
"""
import os
import sys

# (identifier, English, Russian, German)
TEXTS = [
    # Error windows
    ("Error", "Error", None, None),
    ("WinInvalidSymbol", "Invalid symbol", None, None),
    ("Expected", "Expected:", None, None),
    ("ExpectedOneOf", "Expected one of the following:", None, None),
    # Texts of the error messages, in the order of their codes
    ("InvalidSymbol", "Invalid symbol", "Неправильный символ", "Ungültiges Zeichen"),
    ("DuplicateName", "Duplicate name", "Повторяющееся имя", "Doppelter Name"),
    ("UnknownName", "Unknown name", "Неизвестное имя", "Unbekannter Name"),
    ("InvalidArgumentName", "Invalid argument name", "Неправильное имя аргумента",
     "Ungültiges Argument-Name"),
    ("BreakError", "Break error: Cycle not found.", "Ошибка оператора Break: Цикл не найден.",
     "Break-Fehler: Schleife nicht gefunden."),
    ("InvalidName", "Invalid name", "Неправильное имя", "Ungültiger Name"),
    ("FunctionUndefined", "Function undefined with this argument", None, None),
    ("ReservedName", "Reserved name", "Зарезервированное имя", "Reservierter Name"),
    ("DividingByZero", "Dividing by zero", "Деление на ноль", "Division durch Null"),
    ("ExtremumNotFound", "Extremum not found", "Экстремум не найден", "Extremum nicht gefunden"),
    ("ParameterMustBeIn", "Parameter must be in", "Параметр должен быть в пределах",
     "Parameter muss aus "),
    ("ButIsEqualTo", "but is equal to ", "но равен ", "sein, ist aber "),
    ("IncompatibleVersion", "Incompatible version of KIVREL", "Несовместимая версия KIVREL",
     "Inkompatible KIVREL-Version"),
    ("InvalidStringLength", "Invalid string length", "Неправильная длина строки",
     "Ungültige String-Länge"),
    ("InvalidElementType", "Invalid element type", "Неправильный тип элемента",
     "Ungültiger Element-Typ"),
    ("BadConvergence", "Bad seequence convergence", "Плохая сходимость последовательности",
     "Zu langsame Konvergenz"),
    ("CalculationsTerminated", "Calculations terminated", "Вычисления прерваны",
     "Berechnungen abgebrochen"),
    ("Expected1DTable", "Expected 1-dimensional table", "Ожидалась одномерная таблица",
     "Eindimensionale Tabelle erwartet"),
    ("Expected2DTable", "Expected 2-dimensional table", "Ожидалась двумерная таблица",
     "Zweidimensionale Tabelle erwartet"),
    ("InvalidParameterType", "Invalid type of parameter", "Неправильный параметр",
     "Ungültiger Parametertyp"),
    ("InvalidParameter", "Invalid parameter", "Неправильный параметр", "Ungültiger Parameter"),
    ("RootNotFound", "Root not found", "Корень не найден", "Nullstelle nicht gefunden"),
    ("ExpectedSemicolon", 'Expected ";" or end of text', 'Ожидается ";" или конец текста',
     'Semikolon (";") oder Textende erwartet'),
    ("InvalidDacTable", "Invalid table for DAC", "Неправильная таблица для DAC",
     "Ungültige Tabelle für DAC"),
    ("CantDeleteDirectory", "Can't delete directory", "Невозможно удалить папку",
     "Verzeichnis löschen nicht möglich"),
    ("TabledSizesDiffer", "Tabled functions have different sizes or bounds", None, None),
    ("InvalidTableBoundsInFile", "Invalid bounds of the table in the file", None, None),
    ("CantDeleteFile", "Can't delete file", "Невозможно удалить файл",
     "Datei löschen nicht möglich"),
    ("InvalidDirectory", "Invalid directory", "Неправильное имя папки", "Ungültiges Verzeichnis"),
    ("CantCreateDirectory", "Can't create directory", "Невозможно создать папку",
     "Verzeichnis anlegen nicht möglich"),
    ("InvalidArrayType", "Invalid array type", "Неправильный тип массива", "Ungültiger Array-Typ"),
    ("InputError", "Input error", "Ошибка ввода", "Input-Fehler"),
    ("InvalidIndexCount", "Invalid number of indexes", "Неправильное количество индексов",
     "Ungültige Anzahl von Indizes"),
    ("UndefinedValue", "Undefined value", "Значение не определено", "Nicht definierter Wert"),
    ("InvalidIntervalBounds", "Invalid interval bounds", "Неправильные границы интервала",
     "Ungültige Intervallschranken"),
    ("FormAlreadyOpened", "This form is already opened", "Эта форма уже открыта",
     "Dieses Fenster ist bereits geöffnet."),
    ("InvalidFloatOperation", "Invalid floating point operation",
     "Ошибка при операции с плавающей точкой", "Ungültige Gleitkomma-Operation"),
    ("FloatOverflow", "Floating point overflow", "Переполнение при операции с плавающей точкой",
     "Floating point overflow"),
    ("ExpectedSquareMatrix", "Expected square matrix", "Ожидается квадратная матрица",
     "Quadratische Matrix erwartet"),
    ("Expected1DArray", "Expected 1-dimensional array", "Ожидается одномерный массив",
     "Eindimensionales Array erwartet"),
    ("SystemNotCompatible", "System of equations is not compatible", None, None),
    ("InvalidTabledSize", "Invalid size or dimension of tabled function", None, None),
    ("CalledThroughItself", "Function or command is called through itself more then ", None, None),
    ("Times", " times", " раз", " Mal aufgerufen"),
    ("DeleteRunningCommand", "Attempt to delete running command", None, None),
    ("CantExecuteFile", "Can't execute file", "Невозможно исполнить файл",
     "Datei ausführen nicht möglich"),
    ("Expected2DArray", "Expected 2-dimensional array", "Ожидается двумерный массив",
     "Zweidimensionales Array erwartet"),
    ("UnclosedString", "Unclosed string", "Незакрытая строка", "Nicht abgeschlossener String"),
    ("NotSupportedForNT", "This mode is not supported for Windows NT", None, None),
    ("InvalidMatrixSize", "Invalid matrix size", "Неправильный размер матрицы",
     "Ungültige Matrixgröße"),
    ("Expected1Or2DArray", "Expected 1- or 2-dimensional array", None, None),
    ("CantAssignField", "Can't assign this field here", "Невозможно определить это поле здесь",
     "Feld zuweisen hier nicht möglich"),
    ("LowExceedsHigh", "Low bound exceeds high bound", "Нижняя граница превышает верхнюю границу",
     "Untere Schranke überschreitet obere"),
    ("InvalidSignature", "Invalid signature of function or procedure", None, None),
    ("NotInVarDefinition", "This operation is not allowed in variable definition", None, None),
    ("TimeIsOut", "The time is out", "Время вышло", "Zeit ist abgelaufen"),
    ("NotCompressed", "The string is not compressed", "Строка не сжата",
     "Die Zeichenkette ist nicht komprimiert."),
    ("DdeError", "DDE error: Can't connect with PROGMAN!", None, None),
    ("RegistryError", "Registry error!", "Ошибка реестра!", "Registry-Fehler!"),
    ("UnknownRecordType", "Unknown record type", "Неизвестный тип record",
     "Unbekannter record-Typ"),
    ("RecordVariableOfType", "Record variable of type", "Переменная типа record",
     "Record-Variable vom Typ"),
    ("IsCheckedWithVariable", "Cann't use isChecked field together with associated variable",
     None, None),
    ("TextWithVariable", "Cann't use text field together with associated variable", None, None),
    ("ExpectedColor", "Expected color value", "Ожидается значение цвета", "Farbwert erwartet"),
    ("ContinueError", "Continue error: Cycle not found.", "Ошибка continue: Цикл не найден.",
     "Continue-Fehler: Schleife nicht gefunden."),
    ("ImpossibleUse", "Impossible use", "Невозможно использовать", "Unmögliche Operation"),
    ("ExpectedOpenParen", 'Expected "("', 'Ожидается "("', 'Klammer "(" erwartet'),
    ("ExpectedCloseParen", 'Expected ")"', 'Ожидается ")"', 'Klammer ")" erwartet'),
    ("ExpectedComma", 'Expected ","', 'Ожидается ","', 'Komma "," erwartet'),
    ("CantDiffSubroutine", "Can't differentiate function-subroutine", None, None),
    ("CantDiffTabled", "Can't differentiate TabledFunction", None, None),
    ("UnknownEnumType", "Unknown enumeration type", "Неизвестный тип перечисления",
     "Unbekannter enumeration-Typ"),
    ("EnumVariableOfType", "Enumeration variable of type", "Переменная типа перечисление",
     "Enumeration-Variable vom Typ"),
    ("EnumVariableType", "Type of enumeration variable", "Тип перечисление переменной",
     "Typ der enumeration-Variable"),
    ("WasDeleted", "was deleted", "был удалён", "wurde gelöscht"),
    ("ArrayLengthBelowOne", "Array length for each of dimensions cannot be less then 1", None, None),
    ("ImaginaryDuplicate", 'Name "i" reserved for imaginary unit.\r\nDuplicate name.', None, None),
    ("DllParameterList", "Error in parametrs list for function call from DLL", None, None),
    ("ImaginaryExpectedName",
     'Name "i" reserved for imaginary unit.\r\nExpected name of defined element.', None, None),
    ("ErrorUpper", "ERROR", "ОШИБКА", "FEHLER"),
    ("CantOpenFile", "Can't open file", "Невозможно открыть файл", "Datei öffnen nicht möglich"),
    ("CantCreateFile", "Can't create file", "Невозможно создать файл", "Datei anlegen nicht möglich"),
    ("ErrorWritingFile", "Error writing file", "Ошибка записи файла",
     "Fehler beim Schreiben der Datei"),
    ("ErrorReadingFile", "Error reading file", "Ошибка чтения файла", "Fehler beim Lesen der Datei"),
    ("CantCopyToItself", "Can't copy file to itself", "Невозможно скопировать файл в себя",
     "Datei kann nicht auf sich selbst kopiert werden"),
    ("DimensionsNotMatched", "Dimension of arrays is not matched", None, None),
    ("InequalitiesInconsistent", "The set of inequalities is inconsistent", None, None),
    ("NnlsIterations", "NNLS stop with error: 'Iteration count is exceeded'", None, None),
    ("DetectedOldField", "Detected old field", "Обнаруженно устаревшее поле", "Altes Feld"),
    ("OldFieldCheckBox", "in CheckBox. Use of this field is not possible.", None, None),
    ("OldFieldRadioButton", "in RadioButton. Use of this field is not possible.", None, None),
    ("OldFieldButton", "in Button. Use of this field is not possible.", None, None),
    ("OldFieldTextLabel", "in TextLabel. Use of this field is not possible.", None, None),
    ("OldFieldHyperlink", "in Hyperlink. Use of this field is not possible.", None, None),
    ("CurrentFormNotFound", "Current form not found", "Текущая форма не обнаружена",
     "Aktuelles Fenster nicht gefunden"),
    ("ExpectedElementName", "Expected form's element name", "Ожидается имя элемента формы",
     "Elementname des Fensters erwartet"),
]

# Codes 172..188: "Expected <kind> name", the same pattern in each language
# (code 177 names a form, which German calls "Fenster").
for ident, kind in [("TextTable", "TextTable"), ("RadioButton", "RadioButton"),
                    ("CheckBox", "CheckBox"), ("LowerToolbar", "toolbar"),
                    ("SubWindow", "SubWindow"), ("Form", None), ("Button", "Button"),
                    ("TextLabel", "TextLabel"), ("Hyperlink", "Hyperlink"), ("Panel", "Panel"),
                    ("TextField", "TextField"), ("TextArea", "TextArea"),
                    ("Fallinglist", "Fallinglist"), ("Scrollinglist", "Scrollinglist"),
                    ("ToolBar", "ToolBar"), ("ToolButton", "ToolButton"), ("MenuItem", "MenuItem")]:
    if kind is None:
        TEXTS.append(("ExpectedFormName", "Expected form name", "Ожидается имя формы",
                      "Name für Fenster erwartet"))
    else:
        TEXTS.append(("Expected%sName" % ident, "Expected %s name" % kind,
                      "Ожидается имя %s" % kind, "Name für %s erwartet" % kind))
TEXTS += [
    ("WwwParamReading", "Error in WWW document parameter reading ", None, None),
    ("WwwParamSetting", "Error in WWW document parameter setting ", None, None),
]


def literal(text, codepage):
    """A C++ string literal of text in the code page; bytes above 127 and
    control characters as \\x escapes, split so that no escape runs on."""
    out = ['"']
    after_hex = False
    for b in text.encode(codepage):
        ch = chr(b)
        if b >= 0x80 or b < 0x20:
            if b == 0x0D:
                out.append("\\r"); after_hex = False; continue
            if b == 0x0A:
                out.append("\\n"); after_hex = False; continue
            out.append("\\x%02X" % b)
            after_hex = True
            continue
        if after_hex and ch in "0123456789abcdefABCDEF":
            out.append('" "')
        after_hex = False
        if ch in '"\\':
            out.append("\\" + ch)
        else:
            out.append(ch)
    out.append('"')
    return "".join(out)


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    path = os.path.join(root, "core", "errors", "KErrorMsg_texts.inc")
    idents = [t[0] for t in TEXTS]
    if len(set(idents)) != len(idents):
        sys.exit("duplicate identifier")
    lines = [
        "// Generated by core/errors/KErrorMsg_texts.py from its UTF-8 table; do not edit.",
        "// UI texts of the error catalogue and the error windows: English and German",
        "// in Windows-1252, Russian in Windows-1251.",
        "",
        "enum TErrUiText : int {",
    ]
    for ident in idents:
        lines.append("    kUi%s," % ident)
    lines += ["    kUiTextCount", "};", "",
              "struct TErrUiRow {", "    const char* text[3]; // English, Russian, German", "};", "",
              "const TErrUiRow kErrUiTexts[kUiTextCount] = {"]
    for ident, en, ru, de in TEXTS:
        ru = en if ru is None else ru
        de = en if de is None else de
        lines.append("    {{%s," % literal(en, "cp1252"))
        lines.append("      %s," % literal(ru, "cp1251"))
        lines.append("      %s}}, // %s" % (literal(de, "cp1252"), ident))
    lines += ["};", ""]
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(lines))
    print("wrote", path, len(TEXTS), "texts")


if __name__ == "__main__":
    main()
