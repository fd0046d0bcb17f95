@echo off
rem Copies one printer's whole configuration to another with ovrixctl.exe:
rem export every key of the first printer to a file of assignments, then
rem apply the file to the second. Exit code: ovrixctl's (0 done, 1 a failed
rem write, 2 bad input, 3 a printer that is not the product's).
rem Usage: copy-printer-settings.cmd "FROM" "TO"
setlocal
if "%~2"=="" (
  echo usage: %~nx0 "FROM" "TO" 1>&2
  exit /b 2
)
set "ovrixctl=%~dp0ovrixctl.exe"
if not exist "%ovrixctl%" set "ovrixctl=ovrixctl.exe"
set "settings=%TEMP%\ovrixctl-%RANDOM%%RANDOM%.txt"
"%ovrixctl%" export --printer "%~1" > "%settings%" || goto failed
"%ovrixctl%" set --printer "%~2" "%settings%"
set "status=%ERRORLEVEL%"
del "%settings%" 2>nul
exit /b %status%
:failed
set "status=%ERRORLEVEL%"
del "%settings%" 2>nul
exit /b %status%
