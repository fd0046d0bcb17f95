# Intune remediation, detection script: is the fax printer configured as
# below? Exit 0: yes, nothing to do. Exit 1: no (or ovrixctl could not tell),
# and Intune runs remediate.ps1. Keep the settings the same in both scripts.
$ovrixctl = Join-Path $env:ProgramFiles 'qxpfaxprinter50\ovrixctl.exe'
$settings = @'
image.qfactor=90
email.method=1
email.ssl=1
save.folder=C:\Faxes
'@
$settings | & $ovrixctl test --printer 'Qx Fax' -
if ($LASTEXITCODE -eq 0) { exit 0 } else { exit 1 }
