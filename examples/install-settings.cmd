@echo off
rem Applies the fax printer's settings after installation, one key per run,
rem as an installer's custom action would, each run's report (OVRIXCFG_REPORT)
rem read back.
rem Exit code 0 when every setting was applied to the printer asked for, 1
rem when a run failed. A run fails when the tool exits 1 (neither the
rem printer asked for nor the remembered one is the product's), when its
rem report names another printer than the one asked for (the tool exits 0
rem then: a printer that is not the product's, or a misspelt name, makes it
rem configure the printer it remembers from an earlier run), or when the
rem report says "failed" (a write failed) or "refused" (the value was
rem refused).
rem Usage: install-settings.cmd [PRINTER] [OVRIXCFG.EXE]
setlocal EnableDelayedExpansion
set "PRINTER=%~1"
if "%PRINTER%"=="" set "PRINTER=Qx Fax"
set "OVRIXCFG=%~2"
if "%OVRIXCFG%"=="" set "OVRIXCFG=%~dp0ovrixcfg.exe"
set "INSTALL=%ProgramFiles%\qxpfaxprinter50"

rem The log: configure.ini in the install folder names the log file and turns
rem the tool's category on (see :add_eventlog below).
if not exist "%INSTALL%" mkdir "%INSTALL%"
set "CONFIGURE=%INSTALL%\configure.ini"
call :add_eventlog

rem Each run replaces the report. The printer name as the report spells it:
rem JSON writes each backslash twice.
set "OVRIXCFG_REPORT=%INSTALL%\install-report.json"
set "ASKED=%PRINTER:\=\\%"

set FAILED=0
rem ovrixcfg.exe has no window: "start /wait" waits for it and keeps its exit
rem code, also where cmd would not wait for a windowed program.
for %%S in (
  "save.folder=C:\Faxes"
  "save.basefilename=fax"
  "image.fileformat=3"
  "image.qfactor=85"
) do (
  if exist "!OVRIXCFG_REPORT!" del "!OVRIXCFG_REPORT!"
  start "" /wait "!OVRIXCFG!" "!PRINTER!" %%~S
  if errorlevel 1 (
    echo ovrixcfg failed: %%~S
    set FAILED=1
  ) else (
    call :check_report "%%~S"
  )
)
exit /b %FAILED%

rem The report is one line of JSON. Its printer (the second text between
rem ":" and ",") must be the one asked for, letter case aside, and its
rem outcome (the sixth) neither "failed" nor "refused". A printer name that
rem holds ":" or "," cannot be checked this way.
:check_report
set "USED="
set "OUTCOME="
if exist "%OVRIXCFG_REPORT%" (
  for /f "usebackq tokens=2,6 delims=:," %%A in ("%OVRIXCFG_REPORT%") do (
    call :unquote USED %%A
    call :unquote OUTCOME %%B
  )
)
if not defined OUTCOME (
  echo ovrixcfg wrote no report: %~1
  set FAILED=1
  exit /b
)
if /i not "!USED!"=="%ASKED%" (
  echo ovrixcfg configured "!USED!", not "%PRINTER%": %~1
  set FAILED=1
  exit /b
)
if /i "!OUTCOME!"=="failed" set FAILED=1
if /i "!OUTCOME!"=="refused" set FAILED=1
if /i "!OUTCOME!"=="failed" echo ovrixcfg failed: %~1
if /i "!OUTCOME!"=="refused" echo ovrixcfg refused: %~1
exit /b

rem A JSON text without its quotes.
:unquote
set "%~1=%~2"
exit /b

rem An existing configure.ini keeps its entries: the [eventlog] section is
rem added when it has none (one it has already stays as the administrator
rem wrote it). "type" reads a UTF-16 file as text, so the file is rewritten
rem through it in the console's code page before the lines are added. The
rem lines that name the install folder stand outside parentheses: a ")" in
rem it, as in "Program Files (x86)", would end a block early.
:add_eventlog
set "HAS_EVENTLOG=0"
if exist "%CONFIGURE%" (
  for /f "usebackq delims=" %%L in (`type "%CONFIGURE%"`) do (
    set "LINE=%%L"
    if /i "!LINE!"=="[eventlog]" set "HAS_EVENTLOG=1"
  )
)
if "%HAS_EVENTLOG%"=="1" exit /b
if exist "%CONFIGURE%" (
  type "%CONFIGURE%" > "%CONFIGURE%.new"
  move /y "%CONFIGURE%.new" "%CONFIGURE%" > nul
  >> "%CONFIGURE%" echo.
)
>> "%CONFIGURE%" echo [eventlog]
>> "%CONFIGURE%" echo logfile=%INSTALL%\ovrixcfg.log
>> "%CONFIGURE%" echo ui=1
exit /b
