# Intune remediation, remediation script: applies the settings below to the
# fax printer (the same as in detect.ps1). Exit 0: applied; otherwise the
# ovrixctl exit code: 1 a write failed, 2 a bad setting, 3 no such printer.
$ovrixctl = Join-Path $env:ProgramFiles 'qxpfaxprinter50\ovrixctl.exe'
$settings = @'
image.qfactor=90
email.method=1
email.ssl=1
save.folder=C:\Faxes
'@
$settings | & $ovrixctl set --printer 'Qx Fax' -
exit $LASTEXITCODE
