#!/usr/bin/python3
"""Writes shell/texts/KLanguage_texts.inc, the UI text table of the player in
English, Russian and German, from the UTF-8 table below.

Each row is (identifier, error code, English, Russian, German[, flags]).
The error code is the language error whose message uses the text (0 for
none; a code may own several texts). None in the Russian or German column
means the English text. Flag "cyr": the text is Cyrillic in every language
(it is drawn with a Cyrillic font whatever the UI language).

Output: single-byte C++ literals, Russian in Windows-1251, English and German
in Windows-1252 (flag "cyr": Windows-1251 everywhere), every byte outside
printable ASCII as a \\x escape.

Run from the repository root:  /usr/bin/python3 shell/texts/gen_uitexts.py
"""
import os

STARTUP_DE = "\n".join([
    "Es gibt drei mögliche Ursachen für diesen Fehler.",
    "",
    "1. Sie versuchen, eine Kivrel-Datei aus dem Archiv zu starten.",
    " Sie müssen zuerst alle Dateien aus dem Archiv entpacken!",
    "",
    "2. Es befinden sich nicht alle Dateien \"Kivrel.syn\" in Ihrem KIVREL-Verzeichnis.",
    " Kopieren Sie alle Dateien \"Kivrel.syn\" in das KIVREL-Verzeichnis!",
    "3. KIVREL-Syntax-Version ist mit dem KIVREL-Code inkompatibel.",
    " Benutzen Sie die passende Datei \"Kivrel.syn\".",
])
STARTUP_RU = "\n".join([
    "Возможны три причины для этой ошибки.",
    "",
    "1. Вы пытаетесь запустить KIVREL из архива.",
    " Необходимо сначала извлечь все файлы из архива!",
    "",
    "2. У вас не все файлы \"Kivrel.syn\" в папке KIVREL.",
    " Скопируйте все файлы \"Kivrel.syn\" в папку KIVREL!",
    "3. Версия синтаксиса KIVREL несовместима с исходным кодом программы.",
    " Используйте правильный файл \"Kivrel.syn\".",
])

WWW_FILES = "*.htm;*.html;*.mpg;*.mpeg;*.avi;*.asf;*.mp3;*.mp4;*.wav;*.jpg;*.jpeg;*.gif;*.giff;*.kvx"
MEDIA_FILES = "*.mpg;*.mpeg;*.avi;*.asf;*.mp3;*.mp4;*.wav;*.jpg;*.jpeg;*.gif;*.giff"


def www_filter(all_www, apps, html, media, all_files):
    return "|".join([all_www, WWW_FILES, apps, "*.kvx", html, "*.htm;*.html",
                     media, MEDIA_FILES, all_files, "*.*"])


# The start-page address and the about text are configuration.
START_PAGE = "https://www.kivrel.example/index.html"
START_PAGE_RU = "https://www.kivrel.example/ru/index.html"

TEXTS = [
    # ---- main window
    ("PlayerTitle", 0, "KIVREL player", "Проигрыватель KIVREL", "KIVREL-Player"),
    ("MenuAbout", 0, "&About", "&О программе", "Ü&ber"),
    ("MenuForward", 0, "&Forward>", "&Вперед>", "&Vor>"),
    ("MenuBack", 0, "<&Back", "<&Назад", "<&Zurück"),
    ("MenuFile", 0, "&File", "&Файл", "&Datei"),
    ("MenuOpen", 0, "&Open ...", "&Запустить приложение ...", "Ö&ffnen ..."),
    ("MenuOpenWww", 0, "O&pen WWW file ...", "&Открыть WWW файл ...", "&WWW-Datei öffnen ..."),
    ("MenuExit", 0, "E&xit", "В&ыход из программы", "&Beenden"),
    ("MenuOptions", 0, "&Options", "&Параметры", "&Optionen"),
    ("MenuLanguage", 0, "&Language", "&Язык", "&Sprache"),
    ("MenuEnglish", 0, "&English", None, None),
    ("MenuRussian", 0, "Ру&сский", None, None, "cyr"),
    ("MenuGerman", 0, "&Deutsch", None, None),
    ("StartPage", 0, START_PAGE, START_PAGE_RU, None),
    ("Calculate", 0, "Calculate:", "Вычислить:", "Berechnen:"),
    ("Result", 0, "Result:", "Результат:", "Ergebnis:"),
    # ---- main-window dialogs
    ("OpenFilter", 0, "KIVREL (.kvx)|*.kvx", None, None),
    ("OpenTitle", 0, "Run application:", "Запустить приложение:", "Anwendung starten:"),
    ("WwwFilter", 0,
     www_filter("All WWW files", "KIVREL applications", "HTML documents", "Multimedia", "All files"),
     www_filter("Все WWW файлы", "Приложения KIVREL", "Документы HTML", "Мультимедиа", "Все файлы"),
     www_filter("Alle WWW-Dateien", "KIVREL-Anwendungen", "HTML-Dokumente", "Multimedia",
                "Alle Dateien")),
    ("OpenFileTitle", 0, "Open file:", "Открыть файл:", "Öffne Datei:"),
    # ---- the question before an application from the web runs
    ("WebConfirmCaption", 0, "Application from the web", "Приложение из сети",
     "Anwendung aus dem Web"),
    ("WebConfirm", 0, "Run the KIVREL application from this address?",
     "Запустить приложение KIVREL с этого адреса?",
     "Die KIVREL-Anwendung von dieser Adresse ausführen?"),
    ("WebConfirmLimits", 0,
     "An application from the web runs with limited rights: it may not start programs, use "
     "outside libraries, ports or the registry, or write files outside the temporary folder.",
     "Приложение из сети работает с ограниченными правами: оно не может запускать программы, "
     "использовать внешние библиотеки, порты и реестр, а также записывать файлы вне временной папки.",
     "Eine Anwendung aus dem Web läuft mit eingeschränkten Rechten: Sie darf keine Programme starten, "
     "keine fremden Bibliotheken, Ports oder die Registry benutzen und keine Dateien außerhalb des "
     "temporären Ordners schreiben."),
    # ---- popup menu of user forms
    ("PopupHelp", 0, "Help", "Помощь", "Hilfe"),
    ("PopupStop", 0, "Stop", "Стоп", "Stop"),
    ("PopupMinimize", 0, "Minimize", "Свернуть", "Minimieren"),
    ("PopupClose", 0, "Close", "Выход", "Schließen"),
    ("PopupScaleBack", 0, "Scale back", "Назад", "Skalierung zurück"),
    ("PopupScaleForward", 0, "Scale forward", "Вперед", "Skalierung vor"),
    ("PopupScaleRestore", 0, "Scale restore", "Восстановить", "Skalierung wiederherstellen"),
    ("PopupSaveImageAs", 0, "Save image as...", "Сохранить как...", "Bild sichern unter..."),
    ("PopupCopyToWindow", 0, "Copy to new window", "Скопировать в отдельное окно",
     "In neues Fenster kopieren"),
    ("PopupOptions", 0, "Options...", "Параметры...", "Optionen..."),
    # ---- menu of the graph window (its File menu is MenuFile)
    ("GraphClose", 0, "Close", "Закрыть", "Schließen"),
    ("GraphClear", 0, "Clear", "Очистить", "Löschen"),
    ("GraphSize", 0, "Size", "Размеры окна", "Größe"),
    ("GraphGraph", 0, "Graph", "Параметры графика", "Graph"),
    ("GraphSaveImageAs", 0, "Save image as...", "Сохранить изображение как...",
     "Bild sichern unter..."),
    ("GraphLoadImage", 0, "Load image...", "Загрузить изображение...", "Bild laden..."),
    ("GraphBwPrint", 0, "B/W print", "Черно-белая печать", "S/W Druck"),
    ("GraphColorPrint", 0, "Color print", "Цветная печать", "Farbdruck"),
    ("GraphParameters", 0, "Parameters...", "Координатные оси...", "Parameter..."),
    ("GraphBlackWhite", 0, "Black&&white", "Черно-белый стиль", "Schwarz/Weiß"),
    ("GraphPublication", 0, "Publication style", "Стиль для публикаций", "Publikationsstil"),
    # ---- window-size dialog
    ("SizeWidth", 0, "Width =", "Ширина =", "Breite ="),
    ("SizeHeight", 0, "Height =", "Высота =", "Höhe ="),
    ("SizeCaption", 0, "Window size:", "Размеры окна:", "Fensterabmessungen:"),
    # ---- about box
    ("AboutVersion", 0, "Version ", "Версия ", "Version "),
    ("AboutText", 0,
     "KIVREL player runs the applications of the KIVREL environment.\n"
     "It is free for non-commercial use.",
     "Проигрыватель KIVREL исполняет приложения среды KIVREL.\n"
     "Программа бесплатна для некоммерческого использования.",
     "Der KIVREL-Player führt die Anwendungen der KIVREL-Umgebung aus.\n"
     "Er ist für die nicht-kommerzielle Nutzung kostenlos."),
    # ---- error windows
    ("ErrorCaption", 0, "Error", "Ошибка", "Fehler"),
    ("ErrorInvalidSymbol", 0, "Invalid symbol", "Неправильный символ", "Ungültiges Zeichen"),
    ("ErrorExpected", 0, "Expected:", "Ожидается:", "Erwartet:"),
    ("ErrorExpectedOneOf", 0, "Expected one of the following:", "Ожидается одно из следующих:",
     "Eines der folgenden wird erwartet:"),
    # ---- lock window
    ("LockWarning", 0, "Warning", "Внимание!", "Warnung"),
    ("LockExecuting", 0, "KIVREL application is executing...", "Выполняется приложение KIVREL...",
     "KIVREL-Anwendung wird ausgeführt..."),
    ("LockAbort", 0, "Abort the application", "Прервать приложение", "Anwendung abbrechen"),
    # ---- axes-options dialog
    ("AxesCaption", 0, "Options", "Параметры координатных осей", "Optionen"),
    ("AxesOk", 0, "OK", "ОК", "OK"),
    ("AxesBack", 0, "Back", "Назад", "Zurück"),
    ("AxesForward", 0, "Forward", "Вперед", "Vor"),
    ("AxesLeft", 0, "Left:", "Левая:", "Links:"),
    ("AxesRight", 0, "Right:", "Правая:", "Rechts:"),
    ("AxesBottom", 0, "Bottom:", "Нижняя:", "Unten:"),
    ("AxesTop", 0, "Top:", "Верхняя:", "Oben:"),
    ("AxesBounds", 0, "Bounds", "Границы", "Begrenzungen"),
    ("AxesTitles", 0, "Axes titles", "Подписи осей", "Achsen-Benennungen"),
    ("AxesXAxis", 0, "X axis:", "Ось X:", "X-Achse:"),
    ("AxesYAxis", 0, "Y axis:", "Ось Y:", "Y-Achse:"),
    ("AxesGrid", 0, "Grid:", "Сетка:", "Gitter:"),
    ("GridNone", 0, "None", "Отсутствует", "Ohne"),
    ("GridXZero", 0, "X zero", "Ноль оси X", "Vertikale durch Ursprung"),
    ("GridYZero", 0, "Y zero", "Ноль оси Y", "Horizontale durch Ursprung"),
    ("GridXYZero", 0, "X&Y zero", "Нули осей X и Y", "Beide"),
    ("GridRough", 0, "Rough grid", "Грубая сетка", "Grobes Gitter"),
    ("GridFine", 0, "Fine grid", "Точная сетка", "Feines Gitter"),
    # ---- edit popup items
    ("EditUndo", 0, "&Undo", "&Отменить", "&Rückgängig"),
    ("EditCut", 0, "Cut", "&Вырезать", "Ausschneiden"),
    ("EditCopy", 0, "&Copy", "&Копировать", "&Kopieren"),
    ("EditPaste", 0, "&Paste", "Вста&вить", "&Einfügen"),
    ("EditSelectAll", 0, "&Select All", "В&ыделить всё", "&Alles auswählen"),
    ("EditDelete", 0, "&Delete", "&Удалить", "&Löschen"),
    # ---- start-up failure (the English table holds the German text)
    ("StartupFailure", 0, STARTUP_DE, STARTUP_RU, STARTUP_DE),
    # ---- texts of the error messages, in the order of their codes
    ("MsgInvalidSymbol", 2, "Invalid symbol", "Неправильный символ", "Ungültiges Zeichen"),
    ("MsgDuplicateName", 6, "Duplicate name", "Повторяющееся имя", "Doppelter Name"),
    ("MsgUnknownName", 8, "Unknown name", "Неизвестное имя", "Unbekannter Name"),
    ("MsgInvalidArgumentName", 10, "Invalid argument name", "Неправильное имя аргумента",
     "Ungültiges Argument-Name"),
    ("MsgBreakError", 11, "Break error: Cycle not found.", "Ошибка оператора Break: Цикл не найден.",
     "Break-Fehler: Schleife nicht gefunden."),
    ("MsgInvalidName", 12, "Invalid name", "Неправильное имя", "Ungültiger Name"),
    ("MsgFunctionUndefined", 14, "Function undefined with this argument",
     "Функция не определена при этом аргументе", "Funktion für dieses Argument nicht definiert"),
    ("MsgReservedName", 15, "Reserved name", "Зарезервированное имя", "Reservierter Name"),
    ("MsgDividingByZero", 16, "Dividing by zero", "Деление на ноль", "Division durch Null"),
    ("MsgExtremumNotFound", 17, "Extremum not found", "Экстремум не найден",
     "Extremum nicht gefunden"),
    ("MsgParameterMustBeIn", 18, "Parameter must be in", "Параметр должен быть в пределах",
     "Parameter muss aus "),
    ("MsgButIsEqualTo", 18, "but is equal to ", "но равен ", "sein, ist aber "),
    ("MsgIncompatibleVersion", 21, "Incompatible version of KIVREL", "Несовместимая версия KIVREL",
     "Inkompatible KIVREL-Version"),
    ("MsgInvalidStringLength", 23, "Invalid string length", "Неправильная длина строки",
     "Ungültige String-Länge"),
    ("MsgInvalidElementType", 25, "Invalid element type", "Неправильный тип элемента",
     "Ungültiger Element-Typ"),
    ("MsgBadConvergence", 33, "Bad seequence convergence", "Плохая сходимость последовательности",
     "Zu langsame Konvergenz"),
    ("MsgCalculationsTerminated", 36, "Calculations terminated", "Вычисления прерваны",
     "Berechnungen abgebrochen"),
    ("MsgExpected1DTable", 37, "Expected 1-dimensional table", "Ожидалась одномерная таблица",
     "Eindimensionale Tabelle erwartet"),
    ("MsgExpected2DTable", 38, "Expected 2-dimensional table", "Ожидалась двумерная таблица",
     "Zweidimensionale Tabelle erwartet"),
    ("MsgInvalidParameterType", 39, "Invalid type of parameter", "Неправильный параметр",
     "Ungültiger Parametertyp"),
    ("MsgInvalidParameter", 42, "Invalid parameter", "Неправильный параметр", "Ungültiger Parameter"),
    ("MsgRootNotFound", 43, "Root not found", "Корень не найден", "Nullstelle nicht gefunden"),
    ("MsgExpectedSemicolon", 49, "Expected \";\" or end of text", "Ожидается \";\" или конец текста",
     "Semikolon (\";\") oder Textende erwartet"),
    ("MsgInvalidDacTable", 53, "Invalid table for DAC", "Неправильная таблица для DAC",
     "Ungültige Tabelle für DAC"),
    ("MsgCantDeleteDirectory", 54, "Can't delete directory", "Невозможно удалить папку",
     "Verzeichnis löschen nicht möglich"),
    ("MsgTabledSizesDiffer", 57, "Tabled functions have different sizes or bounds",
     "Табличные функции имеют разные размеры или границы",
     "Tabellierte Funktionen haben verschiedene Größen oder Grenzen"),
    ("MsgInvalidTableBoundsInFile", 59, "Invalid bounds of the table in the file",
     "Неправильные границы таблицы в файле", "Ungültige Tabellengrenzen in der Datei"),
    ("MsgCantDeleteFile", 64, "Can't delete file", "Невозможно удалить файл",
     "Datei löschen nicht möglich"),
    ("MsgInvalidDirectory", 65, "Invalid directory", "Неправильное имя папки",
     "Ungültiges Verzeichnis"),
    ("MsgCantCreateDirectory", 66, "Can't create directory", "Невозможно создать папку",
     "Verzeichnis anlegen nicht möglich"),
    ("MsgInvalidArrayType", 67, "Invalid array type", "Неправильный тип массива",
     "Ungültiger Array-Typ"),
    ("MsgInputError", 73, "Input error", "Ошибка ввода", "Input-Fehler"),
    ("MsgInvalidIndexCount", 75, "Invalid number of indexes", "Неправильное количество индексов",
     "Ungültige Anzahl von Indizes"),
    ("MsgUndefinedValue", 76, "Undefined value", "Значение не определено", "Nicht definierter Wert"),
    ("MsgInvalidIntervalBounds", 82, "Invalid interval bounds", "Неправильные границы интервала",
     "Ungültige Intervallschranken"),
    ("MsgFormAlreadyOpened", 85, "This form is already opened", "Эта форма уже открыта",
     "Dieses Fenster ist bereits geöffnet."),
    ("MsgInvalidFloatOperation", 88, "Invalid floating point operation",
     "Ошибка при операции с плавающей точкой", "Ungültige Gleitkomma-Operation"),
    ("MsgFloatOverflow", 89, "Floating point overflow",
     "Переполнение при операции с плавающей точкой", "Floating point overflow"),
    ("MsgExpectedSquareMatrix", 95, "Expected square matrix", "Ожидается квадратная матрица",
     "Quadratische Matrix erwartet"),
    ("MsgExpected1DArray", 96, "Expected 1-dimensional array", "Ожидается одномерный массив",
     "Eindimensionales Array erwartet"),
    ("MsgSystemNotCompatible", 99, "System of equations is not compatible",
     "Система уравнений несовместна", "Das Gleichungssystem ist unverträglich"),
    ("MsgInvalidTabledSize", 101, "Invalid size or dimension of tabled function",
     "Неправильный размер или размерность табличной функции",
     "Ungültige Größe oder Dimension der tabellierten Funktion"),
    ("MsgCalledThroughItself", 102, "Function or command is called through itself more then ",
     "Функция или команда вызвана через себя более ",
     "Funktion oder Kommando wurde über sich selbst mehr als "),
    ("MsgTimes", 102, " times", " раз", " Mal aufgerufen"),
    ("MsgDeleteRunningCommand", 104, "Attempt to delete running command",
     "Попытка удалить выполняемую команду", "Versuch, ein laufendes Kommando zu löschen"),
    ("MsgCantExecuteFile", 106, "Can't execute file", "Невозможно исполнить файл",
     "Datei ausführen nicht möglich"),
    ("MsgExpected2DArray", 108, "Expected 2-dimensional array", "Ожидается двумерный массив",
     "Zweidimensionales Array erwartet"),
    ("MsgUnclosedString", 112, "Unclosed string", "Незакрытая строка",
     "Nicht abgeschlossener String"),
    ("MsgNotSupportedForNT", 114, "This mode is not supported for Windows NT",
     "Этот режим не поддерживается в Windows NT",
     "Dieser Modus wird unter Windows NT nicht unterstützt"),
    ("MsgInvalidMatrixSize", 119, "Invalid matrix size", "Неправильный размер матрицы",
     "Ungültige Matrixgröße"),
    ("MsgExpected1Or2DArray", 120, "Expected 1- or 2-dimensional array",
     "Ожидается одномерный или двумерный массив", "Ein- oder zweidimensionales Array erwartet"),
    ("MsgCantAssignField", 121, "Can't assign this field here",
     "Невозможно определить это поле здесь", "Feld zuweisen hier nicht möglich"),
    ("MsgLowExceedsHigh", 122, "Low bound exceeds high bound",
     "Нижняя граница превышает верхнюю границу", "Untere Schranke überschreitet obere"),
    ("MsgInvalidSignature", 124, "Invalid signature of function or procedure",
     "Неправильная сигнатура функции или процедуры",
     "Ungültige Signatur der Funktion oder Prozedur"),
    ("MsgNotInVarDefinition", 125, "This operation is not allowed in variable definition",
     "Эта операция недопустима в определении переменной",
     "Diese Operation ist in einer Variablendefinition nicht erlaubt"),
    ("MsgTimeIsOut", 126, "The time is out", "Время вышло", "Zeit ist abgelaufen"),
    ("MsgNotCompressed", 127, "The string is not compressed", "Строка не сжата",
     "Die Zeichenkette ist nicht komprimiert."),
    ("MsgDdeError", 129, "DDE error: Can't connect with PROGMAN!",
     "Ошибка DDE: Невозможно соединиться с PROGMAN!", "DDE-Fehler: Keine Verbindung mit PROGMAN!"),
    ("MsgRegistryError", 130, "Registry error!", "Ошибка реестра!", "Registry-Fehler!"),
    ("MsgUnknownRecordType", 131, "Unknown record type", "Неизвестный тип record",
     "Unbekannter record-Typ"),
    ("MsgRecordVariableOfType", 132, "Record variable of type", "Переменная типа record",
     "Record-Variable vom Typ"),
    ("MsgIsCheckedWithVariable", 133, "Cann't use isChecked field together with associated variable",
     "Невозможно использовать поле isChecked вместе со связанной переменной",
     "Feld isChecked kann nicht zusammen mit einer zugeordneten Variable benutzt werden"),
    ("MsgTextWithVariable", 134, "Cann't use text field together with associated variable",
     "Невозможно использовать поле text вместе со связанной переменной",
     "Feld text kann nicht zusammen mit einer zugeordneten Variable benutzt werden"),
    ("MsgExpectedColor", 135, "Expected color value", "Ожидается значение цвета", "Farbwert erwartet"),
    ("MsgContinueError", 136, "Continue error: Cycle not found.", "Ошибка continue: Цикл не найден.",
     "Continue-Fehler: Schleife nicht gefunden."),
    ("MsgImpossibleUse", 137, "Impossible use", "Невозможно использовать", "Unmögliche Operation"),
    ("MsgExpectedOpenParen", 139, "Expected \"(\"", "Ожидается \"(\"", "Klammer \"(\" erwartet"),
    ("MsgExpectedCloseParen", 140, "Expected \")\"", "Ожидается \")\"", "Klammer \")\" erwartet"),
    ("MsgExpectedComma", 141, "Expected \",\"", "Ожидается \",\"", "Komma \",\" erwartet"),
    ("MsgCantDiffSubroutine", 142, "Can't differentiate function-subroutine",
     "Невозможно дифференцировать функцию-подпрограмму",
     "Funktion-Unterprogramm kann nicht differenziert werden"),
    ("MsgCantDiffTabled", 143, "Can't differentiate TabledFunction",
     "Невозможно дифференцировать TabledFunction", "TabledFunction kann nicht differenziert werden"),
    ("MsgUnknownEnumType", 144, "Unknown enumeration type", "Неизвестный тип перечисления",
     "Unbekannter enumeration-Typ"),
    ("MsgEnumVariableOfType", 145, "Enumeration variable of type", "Переменная типа перечисление",
     "Enumeration-Variable vom Typ"),
    ("MsgEnumVarType", 146, "Type of enumeration variable", "Тип перечисление переменной",
     "Typ der enumeration-Variable"),
    ("MsgWasDeleted", 146, "was deleted", "был удалён", "wurde gelöscht"),
    ("MsgArrayLengthBelowOne", 149, "Array length for each of dimensions cannot be less then 1",
     "Длина массива по каждому измерению не может быть меньше 1",
     "Die Array-Länge in jeder Dimension darf nicht kleiner als 1 sein"),
    ("MsgDuplicateNameDot", 150, "Duplicate name.", "Повторяющееся имя.", "Doppelter Name."),
    ("MsgDllParameterList", 151, "Error in parametrs list for function call from DLL",
     "Ошибка в списке параметров при вызове функции из DLL",
     "Fehler in der Parameterliste beim Aufruf einer DLL-Funktion"),
    ("MsgExpectedDefinedElement", 153, "Expected name of defined element.",
     "Ожидается имя определённого элемента.", "Name eines definierten Elements erwartet."),
    ("MsgErrorWord", 154, "ERROR", "ОШИБКА", "FEHLER"),
    ("MsgCantOpenFile", 155, "Can't open file", "Невозможно открыть файл",
     "Datei öffnen nicht möglich"),
    ("MsgCantCreateFile", 156, "Can't create file", "Невозможно создать файл",
     "Datei anlegen nicht möglich"),
    ("MsgErrorWritingFile", 157, "Error writing file", "Ошибка записи файла",
     "Fehler beim Schreiben der Datei"),
    ("MsgErrorReadingFile", 158, "Error reading file", "Ошибка чтения файла",
     "Fehler beim Lesen der Datei"),
    ("MsgCantCopyToItself", 159, "Can't copy file to itself", "Невозможно скопировать файл в себя",
     "Datei kann nicht auf sich selbst kopiert werden"),
    ("MsgDimensionsNotMatched", 161, "Dimension of arrays is not matched",
     "Размерности массивов не согласованы", "Die Dimensionen der Arrays passen nicht zusammen"),
    ("MsgInequalitiesInconsistent", 162, "The set of inequalities is inconsistent",
     "Система неравенств несовместна", "Das System der Ungleichungen ist widersprüchlich"),
    ("MsgNnlsIterations", 163, "NNLS stop with error: 'Iteration count is exceeded'",
     "NNLS остановлен с ошибкой: 'Превышено число итераций'",
     "NNLS mit Fehler beendet: 'Anzahl der Iterationen überschritten'"),
    ("MsgDetectedOldField", 165, "Detected old field", "Обнаруженно устаревшее поле", "Altes Feld"),
    ("MsgOldFieldCheckBox", 165, "in CheckBox. Use of this field is not possible.",
     "в CheckBox. Использование этого поля невозможно.",
     "in CheckBox. Dieses Feld kann nicht mehr benutzt werden."),
    ("MsgOldFieldRadioButton", 166, "in RadioButton. Use of this field is not possible.",
     "в RadioButton. Использование этого поля невозможно.",
     "in RadioButton. Dieses Feld kann nicht mehr benutzt werden."),
    ("MsgOldFieldButton", 167, "in Button. Use of this field is not possible.",
     "в Button. Использование этого поля невозможно.",
     "in Button. Dieses Feld kann nicht mehr benutzt werden."),
    ("MsgOldFieldTextLabel", 168, "in TextLabel. Use of this field is not possible.",
     "в TextLabel. Использование этого поля невозможно.",
     "in TextLabel. Dieses Feld kann nicht mehr benutzt werden."),
    ("MsgOldFieldHyperlink", 169, "in Hyperlink. Use of this field is not possible.",
     "в Hyperlink. Использование этого поля невозможно.",
     "in Hyperlink. Dieses Feld kann nicht mehr benutzt werden."),
    ("MsgCurrentFormNotFound", 170, "Current form not found", "Текущая форма не обнаружена",
     "Aktuelles Fenster nicht gefunden"),
    ("MsgExpectedElementName", 171, "Expected form's element name", "Ожидается имя элемента формы",
     "Elementname des Fensters erwartet"),
    ("MsgExpectedTextTable", 172, "Expected TextTable name", "Ожидается имя TextTable",
     "Name für TextTable erwartet"),
    ("MsgExpectedRadioButton", 173, "Expected RadioButton name", "Ожидается имя RadioButton",
     "Name für RadioButton erwartet"),
    ("MsgExpectedCheckBox", 174, "Expected CheckBox name", "Ожидается имя CheckBox",
     "Name für CheckBox erwartet"),
    ("MsgExpectedToolbar", 175, "Expected toolbar name", "Ожидается имя toolbar",
     "Name für toolbar erwartet"),
    ("MsgExpectedSubWindow", 176, "Expected SubWindow name", "Ожидается имя SubWindow",
     "Name für SubWindow erwartet"),
    ("MsgExpectedForm", 177, "Expected form name", "Ожидается имя формы", "Name für Fenster erwartet"),
    ("MsgExpectedButton", 178, "Expected Button name", "Ожидается имя Button",
     "Name für Button erwartet"),
    ("MsgExpectedTextLabel", 179, "Expected TextLabel name", "Ожидается имя TextLabel",
     "Name für TextLabel erwartet"),
    ("MsgExpectedHyperlink", 180, "Expected Hyperlink name", "Ожидается имя Hyperlink",
     "Name für Hyperlink erwartet"),
    ("MsgExpectedPanel", 181, "Expected Panel name", "Ожидается имя Panel", "Name für Panel erwartet"),
    ("MsgExpectedTextField", 182, "Expected TextField name", "Ожидается имя TextField",
     "Name für TextField erwartet"),
    ("MsgExpectedTextArea", 183, "Expected TextArea name", "Ожидается имя TextArea",
     "Name für TextArea erwartet"),
    ("MsgExpectedFallinglist", 184, "Expected Fallinglist name", "Ожидается имя Fallinglist",
     "Name für Fallinglist erwartet"),
    ("MsgExpectedScrollinglist", 185, "Expected Scrollinglist name", "Ожидается имя Scrollinglist",
     "Name für Scrollinglist erwartet"),
    ("MsgExpectedToolBar", 186, "Expected ToolBar name", "Ожидается имя ToolBar",
     "Name für ToolBar erwartet"),
    ("MsgExpectedToolButton", 187, "Expected ToolButton name", "Ожидается имя ToolButton",
     "Name für ToolButton erwartet"),
    ("MsgExpectedMenuItem", 188, "Expected MenuItem name", "Ожидается имя MenuItem",
     "Name für MenuItem erwartet"),
    ("MsgWwwParamReading", 189, "Error in WWW document parameter reading ",
     "Ошибка чтения параметра WWW документа ", "Fehler beim Lesen eines WWW-Dokumentparameters "),
    ("MsgWwwParamSetting", 190, "Error in WWW document parameter setting ",
     "Ошибка установки параметра WWW документа ",
     "Fehler beim Setzen eines WWW-Dokumentparameters "),
    # ---- grammar-file failure prefix: critical-error line and "can't open"
    ("GrammarCriticalError", 0, "  Critical error!!!", "  Критическая ошибка!!!",
     "  Kritischer Fehler!!!"),
    ("GrammarCantOpen", 0, "Can't open file", "Невозможно открыть файл",
     "Datei kann nicht geöffnet werden"),
]

HEX = "0123456789abcdefABCDEF"


def literal(text, codec):
    data = text.encode(codec)
    out = []
    prev_hex = False
    for b in data:
        ch = chr(b)
        if 32 <= b < 127:
            if prev_hex and ch in HEX:
                out.append('" "')
            out.append("\\" + ch if ch in '"\\' else ch)
            prev_hex = False
        elif ch == "\n":
            out.append("\\n")
            prev_hex = False
        else:
            out.append("\\x%02X" % b)
            prev_hex = True
    return '"' + "".join(out) + '"'


def main():
    ids = set()
    lines = [
        "// Generated by shell/texts/gen_uitexts.py from its UTF-8 table; do not edit.",
        "// KV_UI_TEXT(identifier, error code, English, Russian, German)",
    ]
    for row in TEXTS:
        ident, code, en, ru, de = row[:5]
        flags = row[5] if len(row) > 5 else ""
        assert ident not in ids, ident
        ids.add(ident)
        ru = en if ru is None else ru
        de = en if de is None else de
        western = "cp1251" if flags == "cyr" else "cp1252"
        lines.append("KV_UI_TEXT(%s, %d,\n    %s,\n    %s,\n    %s)" % (
            ident, code, literal(en, western), literal(ru, "cp1251"), literal(de, western)))
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "KLanguage_texts.inc"), "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
    print("%d texts" % len(TEXTS))


if __name__ == "__main__":
    main()
