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


# The codes of language errors and statuses, with the identifiers that the
# code uses for them (kErr + identifier in core/errors/KErrorCodes.h). Codes
# 1 and 2 are the two syntax errors; 11, 21, 36, 136, 138 and 255 are the
# statuses of break, the normal end, a stop, continue, return and quit;
# 253 is a keyword not in its list. Codes without a row have no message.
ERROR_CODES = [
    (1, "Syntax"),
    (2, "LeftOver"),
    (3, "NotRun"),
    (4, "StandardNameHere"),
    (5, "NameExpected"),
    (6, "DuplicateName"),
    (7, "FunctionNameExpected"),
    (8, "UnknownName"),
    (9, "PointCount"),
    (10, "ArgumentName"),
    (11, "Break"),
    (12, "InvalidName"),
    (13, "TooFewParameters"),
    (14, "Math"),
    (15, "ReservedName"),
    (16, "DivisionByZero"),
    (17, "ExtremumNotFound"),
    (18, "Range"),
    (19, "PowerBase"),
    (20, "FileName"),
    (21, "NormalEnd"),
    (22, "UnknownNames"),
    (23, "StringLength"),
    (24, "Expression"),
    (25, "ElementType"),
    (26, "CurrentModule"),
    (27, "FunctionOfOne"),
    (28, "FunctionTableNotFound"),
    (29, "TableNameExpected"),
    (30, "VariableOrFunctionExpected"),
    (31, "TableArgument"),
    (32, "ModuleNotFound"),
    (33, "Convergence"),
    (34, "InvalidSymbolIn"),
    (35, "StandardNameInCommand"),
    (36, "Stop"),
    (37, "Expected1DTable"),
    (38, "Expected2DTable"),
    (39, "ParameterType"),
    (40, "FileExtension"),
    (41, "FileRead"),
    (42, "InvalidParameter"),
    (43, "RootNotFound"),
    (44, "TooManyParameters"),
    (45, "OneParameter"),
    (46, "Disabled"),
    (47, "AlreadyRunning"),
    (48, "StringExpression"),
    (49, "ExpectedSemicolon"),
    (50, "IntervalUndefined"),
    (51, "LsmParameters"),
    (52, "OnlyInFunctionDefinition"),
    (53, "DacTable"),
    (54, "DeleteDirectory"),
    (55, "Io"),
    (57, "TableSizesDiffer"),
    (58, "ParameterTooLarge"),
    (59, "TableBoundsInFile"),
    (60, "LsmBounds"),
    (61, "SaveOrOpen"),
    (62, "VariableNameExpected"),
    (63, "OutOfMemory"),
    (64, "DeleteFile"),
    (65, "InvalidDirectory"),
    (66, "CreateDirectory"),
    (67, "ArrayType"),
    (68, "StringExpected"),
    (69, "NameUsed"),
    (70, "StringTooLong"),
    (71, "InvalidDrive"),
    (72, "Output"),
    (73, "Input"),
    (74, "Fatal"),
    (75, "IndexCount"),
    (76, "UndefinedValue"),
    (77, "CommandNameExpected"),
    (78, "ParameterNameExpected"),
    (79, "StringVariableExpected"),
    (80, "FunctionOfN"),
    (81, "Device"),
    (82, "IntervalBounds"),
    (83, "CantUseTogether"),
    (84, "WindowNotFound"),
    (85, "FormOpened"),
    (86, "QuoteExpected"),
    (87, "IncorrectStringLength"),
    (88, "InvalidOperation"),
    (89, "Overflow"),
    (90, "NotAString"),
    (91, "ArgumentCount"),
    (92, "FileNotFound"),
    (93, "TableTooLarge"),
    (94, "TableBounds"),
    (95, "SquareMatrix"),
    (96, "Expected1DArray"),
    (97, "Table1024"),
    (99, "IncompatibleSystem"),
    (100, "WindowUsed"),
    (101, "TabledSize"),
    (102, "Recursion"),
    (103, "InternalSyntax"),
    (104, "DeleteRunningCommand"),
    (105, "DeleteRunningFunction"),
    (106, "ExecuteFile"),
    (107, "ParseFailed"),
    (108, "Expected2DArray"),
    (109, "StringCount"),
    (110, "VariableDeleted"),
    (111, "TableUndefined"),
    (112, "UnclosedString"),
    (113, "UnclosedAmpersand"),
    (114, "NotForNT"),
    (115, "MixerNotFound"),
    (116, "MixerGeneral"),
    (117, "MixerData"),
    (118, "MixerOther"),
    (119, "MatrixSize"),
    (120, "Expected1Or2DArray"),
    (121, "NoAddress"),
    (122, "LowExceedsHigh"),
    (123, "ResultUndefined"),
    (124, "Signature"),
    (125, "InVarDefinition"),
    (126, "TimeOut"),
    (127, "NotCompressed"),
    (128, "DataFormat"),
    (129, "Dde"),
    (130, "Registry"),
    (131, "UnknownRecordType"),
    (132, "RecordType"),
    (133, "IsCheckedWithVariable"),
    (134, "TextWithVariable"),
    (135, "Colour"),
    (136, "Continue"),
    (137, "ImpossibleUse"),
    (138, "Return"),
    (139, "OpenParenExpected"),
    (140, "CloseParenExpected"),
    (141, "CommaExpected"),
    (142, "DiffSubroutine"),
    (143, "DiffTabled"),
    (144, "UnknownEnumType"),
    (145, "EnumType"),
    (146, "EnumTypeDeleted"),
    (149, "ArrayLength"),
    (150, "ImaginaryDuplicate"),
    (151, "DllParameters"),
    (152, "User"),
    (153, "ImaginaryName"),
    (154, "Fault"),
    (155, "OpenFile"),
    (156, "CreateFile"),
    (157, "WriteFile"),
    (158, "ReadFile"),
    (159, "CopyToItself"),
    (160, "ArrayTooShort"),
    (161, "Dimensions"),
    (162, "Inequalities"),
    (163, "NnlsIterations"),
    (165, "OldFieldCheckBox"),
    (166, "OldFieldRadioButton"),
    (167, "OldFieldButton"),
    (168, "OldFieldTextLabel"),
    (169, "OldFieldHyperlink"),
    (170, "CurrentForm"),
    (171, "ElementNameExpected"),
    (172, "ExpectedTextTableName"),
    (173, "ExpectedRadioButtonName"),
    (174, "ExpectedCheckBoxName"),
    (175, "ExpectedLowerToolbarName"),
    (176, "ExpectedSubWindowName"),
    (177, "ExpectedFormName"),
    (178, "ExpectedButtonName"),
    (179, "ExpectedTextLabelName"),
    (180, "ExpectedHyperlinkName"),
    (181, "ExpectedPanelName"),
    (182, "ExpectedTextFieldName"),
    (183, "ExpectedTextAreaName"),
    (184, "ExpectedFallinglistName"),
    (185, "ExpectedScrollinglistName"),
    (186, "ExpectedToolBarName"),
    (187, "ExpectedToolButtonName"),
    (188, "ExpectedMenuItemName"),
    (189, "WwwParamReading"),
    (190, "WwwParamSetting"),
    (191, "NotAllowedFromWeb"),
    (253, "Keyword"),
    (255, "Quit"),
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
    write_codes(os.path.join(root, "core", "errors", "KErrorCodes.h"))


def write_codes(path):
    numbers = [c for c, _ in ERROR_CODES]
    names = [n for _, n in ERROR_CODES]
    if len(set(numbers)) != len(numbers) or len(set(names)) != len(names):
        sys.exit("duplicate error code or identifier")
    width = max(len(n) for n in names) + len("kErr")
    lines = [
        "#pragma once",
        "// Generated by core/errors/KErrorMsg_texts.py with the message catalogue;",
        "// do not edit. The codes of language errors and statuses by name (their",
        "// messages: ErrorMessage in core/errors/KErrorMsg.cpp).",
        "",
        "namespace kv {",
        "",
        "enum TErrorCode : int {",
    ]
    for code, name in ERROR_CODES:
        lines.append("    %s = %d," % (("kErr" + name).ljust(width), code))
    lines += ["};", "", "} // namespace kv", ""]
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(lines))
    print("wrote", path, len(ERROR_CODES), "codes")


if __name__ == "__main__":
    main()
