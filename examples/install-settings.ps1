# Applies the fax printer's settings after installation, one key per run,
# as an installer's or a deployment tool's script would. Exit code 0 when
# every setting was applied, 1 when a run reported failure (the printer is
# not the product's, or the command asked for nothing).
# Usage: install-settings.ps1 [-Printer NAME] [-Tool PATH]
param(
    [string]$Printer = 'Qx Fax',
    [string]$Tool = (Join-Path $PSScriptRoot 'ovrixcfg.exe')
)

$install = Join-Path $env:ProgramFiles 'qxpfaxprinter50'
# The log: configure.ini in the install folder names the log file and turns
# the tool's category on. An installer writes this file once.
New-Item -ItemType Directory -Force -Path $install | Out-Null
Set-Content -Path (Join-Path $install 'configure.ini') -Encoding Ascii -Value @(
    '[eventlog]'
    "logfile=$(Join-Path $install 'ovrixcfg.log')"
    'ui=1'
)

$settings = @(
    'save.folder=C:\Faxes'
    'save.basefilename=fax'
    'image.fileformat=3'
    'image.qfactor=85'
)

$failed = 0
foreach ($setting in $settings) {
    # ovrixcfg.exe has no window; -Wait returns when it has ended, with its
    # exit code. Start-Process joins the arguments with blanks, so the printer
    # name and the setting go in quotes (the tool reads quotes as blanks).
    $run = Start-Process -FilePath $Tool -ArgumentList "`"$Printer`"", "`"$setting`"" -Wait -PassThru
    if ($run.ExitCode -ne 0) {
        Write-Warning "ovrixcfg failed ($($run.ExitCode)): $setting"
        $failed = 1
    }
}
exit $failed
