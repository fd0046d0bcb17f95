@echo off
rem Applies the fax printer's settings after installation, one key per run,
rem as an installer's custom action would. Exit code 0 when every setting
rem was applied, 1 when a run reported failure (the printer is not the
rem product's, or the command asked for nothing).
rem Usage: install-settings.cmd [PRINTER] [OVRIXCFG.EXE]
setlocal EnableDelayedExpansion
set "PRINTER=%~1"
if "%PRINTER%"=="" set "PRINTER=Qx Fax"
set "OVRIXCFG=%~2"
if "%OVRIXCFG%"=="" set "OVRIXCFG=%~dp0ovrixcfg.exe"
set "INSTALL=%ProgramFiles%\qxpfaxprinter50"

rem The log: configure.ini in the install folder names the log file and turns
rem the tool's category on. An installer writes this file once.
if not exist "%INSTALL%" mkdir "%INSTALL%"
set "CONFIGURE=%INSTALL%\configure.ini"
> "%CONFIGURE%" echo [eventlog]
>> "%CONFIGURE%" echo logfile=%INSTALL%\ovrixcfg.log
>> "%CONFIGURE%" echo ui=1

set FAILED=0
rem ovrixcfg.exe has no window: "start /wait" waits for it and keeps its exit
rem code, also where cmd would not wait for a windowed program.
for %%S in (
  "save.folder=C:\Faxes"
  "save.basefilename=fax"
  "image.fileformat=3"
  "image.qfactor=85"
) do (
  start "" /wait "%OVRIXCFG%" "%PRINTER%" %%~S
  if errorlevel 1 (
    echo ovrixcfg failed: %%~S
    set FAILED=1
  )
)
exit /b %FAILED%
