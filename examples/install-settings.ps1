# Applies the fax printer's settings after installation, one key per run,
# as an installer's or a deployment tool's script would, each run's report
# (OVRIXCFG_REPORT) read back.
# Exit code 0 when every setting was applied to the printer asked for, 1
# when a run failed. A run fails when the tool exits 1 (neither the printer
# asked for nor the remembered one is the product's), when its report names
# another printer than the one asked for (the tool exits 0 then: a printer
# that is not the product's, or a misspelt name, makes it configure the
# printer it remembers from an earlier run), or when the report says
# "failed" (a write failed) or "refused" (the value was refused).
# Usage: install-settings.ps1 [-Printer NAME] [-Tool PATH]
param(
    [string]$Printer = 'Qx Fax',
    [string]$Tool = (Join-Path $PSScriptRoot 'ovrixcfg.exe')
)

$install = Join-Path $env:ProgramFiles 'qxpfaxprinter50'
# The log: configure.ini in the install folder names the log file and turns
# the tool's category on. An existing configure.ini keeps its entries: the
# [eventlog] section is added when it has none (one it has already stays as
# the administrator wrote it), in the file's own encoding.
New-Item -ItemType Directory -Force -Path $install | Out-Null
$configure = Join-Path $install 'configure.ini'
$eventlog = @(
    '[eventlog]'
    "logfile=$(Join-Path $install 'ovrixcfg.log')"
    'ui=1'
)
if (-not (Test-Path $configure)) {
    Set-Content -Path $configure -Encoding Ascii -Value $eventlog
} elseif (-not (Get-Content -Path $configure | Where-Object { $_.Trim() -eq '[eventlog]' })) {
    $bytes = [System.IO.File]::ReadAllBytes($configure)
    $encoding = if ($bytes.Length -ge 2 -and $bytes[0] -eq 0xFF -and $bytes[1] -eq 0xFE) { 'Unicode' } else { 'Ascii' }
    Add-Content -Path $configure -Encoding $encoding -Value (@('') + $eventlog)
}

# Each run replaces the report.
$report = Join-Path $install 'install-report.json'
$env:OVRIXCFG_REPORT = $report

$settings = @(
    'save.folder=C:\Faxes'
    'save.basefilename=fax'
    'image.fileformat=3'
    'image.qfactor=85'
)

$failed = 0
foreach ($setting in $settings) {
    Remove-Item -Path $report -ErrorAction SilentlyContinue
    # ovrixcfg.exe has no window; -Wait returns when it has ended, with its
    # exit code. Start-Process joins the arguments with blanks, so the printer
    # name and the setting go in quotes (the tool reads quotes as blanks).
    $run = Start-Process -FilePath $Tool -ArgumentList "`"$Printer`"", "`"$setting`"" -Wait -PassThru
    $result = if (Test-Path $report) { Get-Content -Raw -Encoding UTF8 -Path $report | ConvertFrom-Json }
    if ($run.ExitCode -ne 0) {
        Write-Warning "ovrixcfg failed ($($run.ExitCode)): $setting"
        $failed = 1
    } elseif ($null -eq $result) {
        Write-Warning "ovrixcfg wrote no report: $setting"
        $failed = 1
    } elseif ($result.printer -ne $Printer) {
        # -ne compares without regard to letter case, as printer names are.
        Write-Warning "ovrixcfg configured `"$($result.printer)`", not `"$Printer`": $setting"
        $failed = 1
    } elseif ($result.outcome -in @('failed', 'refused')) {
        Write-Warning "ovrixcfg $($result.outcome): $setting"
        $failed = 1
    }
}
exit $failed
