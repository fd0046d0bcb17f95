# Copies one printer's whole configuration to another with ovrixctl.exe:
# export every key of the first printer to a file of assignments, then apply
# it to the second. Exit code: ovrixctl's (0 done, 1 a failed write, 2 bad
# input, 3 a printer that is not the product's).
# Usage: .\copy-printer-settings.ps1 -From "Qx Fax" -To "Qx Fax 2"
param(
  [Parameter(Mandatory = $true)][string]$From,
  [Parameter(Mandatory = $true)][string]$To,
  [string]$Ovrixctl = (Join-Path $PSScriptRoot 'ovrixctl.exe')
)
# ovrixctl writes UTF-8 to a pipe; read it as such.
[Console]::OutputEncoding = [System.Text.Encoding]::UTF8
$settings = New-TemporaryFile
try {
  & $Ovrixctl export --printer $From | Set-Content -Path $settings -Encoding UTF8
  if ($LASTEXITCODE -ne 0) { exit $LASTEXITCODE }
  & $Ovrixctl set --printer $To $settings.FullName
  exit $LASTEXITCODE
} finally {
  Remove-Item -Path $settings -ErrorAction SilentlyContinue
}
