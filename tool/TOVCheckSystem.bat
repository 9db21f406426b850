@echo off
rem TOVCheckSystem.bat: the system check that quorvane runs (argument
rem "console") and records in quorvane.log. It lists what a support
rem engineer asks for first: system, hardware, memory, disks, network,
rem environment, services and processes. Every program is looked up on the
rem PATH first, so that a missing one is reported instead of failing, and
rem only plain cmd is used, so that it runs under Wine's cmd as well.
rem
rem No value of the environment is ever expanded into a command here: a
rem value may hold quotes, "&", "%%" or "!" and would change what runs or be
rem shown wrong. What programs print is read through FOR /F and shown as a
rem FOR variable, with delayed expansion off, which cmd does not parse again.
rem The environment is listed by TOVCheckSystem.js beside this file, which
rem reads cmd's own SET output and masks the values by the library's rule.
rem
rem Where systeminfo or tasklist give nothing, wmic and reg query answer
rem instead. The end names what nothing answered for, and the exit code:
rem 0 when everything was collected, 1 when something was not.
setlocal EnableExtensions DisableDelayedExpansion
set "tovcheck_missed="
set "tovcheck_wmic_list="
set "tovcheck_any="

rem Whether wmic writes "Property=value" lines for /format:list (Wine's
rem ignores it and writes columns, one property per call then).
call :have wmic.exe
if not errorlevel 1 for /f "tokens=2 delims==" %%v in ('wmic.exe os get Caption /format:list 2^>nul') do set "tovcheck_wmic_list=1"

echo ==================== System check ====================
for /f "delims=" %%d in ('date /t') do for /f "delims=" %%t in ('time /t') do echo Started         : %%d %%t
rem The one argument is quorvane's own ("console").
echo Mode            : %~1
call :have hostname.exe
if not errorlevel 1 for /f "delims=" %%h in ('hostname.exe') do echo Computer        : %%h
call :have whoami.exe
if not errorlevel 1 for /f "delims=" %%u in ('whoami.exe') do echo User            : %%u

call :section "Operating system"
ver
call :wmic os Caption Version BuildNumber OSArchitecture LastBootUpTime WindowsDirectory
if errorlevel 1 call :missed "operating system details"

call :section "Hardware"
call :wmic cpu Name NumberOfCores NumberOfLogicalProcessors MaxClockSpeed
if errorlevel 1 call :missed "processor"
call :wmic computersystem Manufacturer Model SystemType
if errorlevel 1 call :missed "computer model"

call :section "Memory"
call :wmic computersystem TotalPhysicalMemory
if errorlevel 1 call :missed "physical memory"
call :wmic os TotalVisibleMemorySize FreePhysicalMemory TotalVirtualMemorySize FreeVirtualMemory
if errorlevel 1 call :missed "memory use"

call :section "Disks"
call :wmic logicaldisk DeviceID DriveType FileSystem Size FreeSpace VolumeName
if errorlevel 1 call :missed "disks"

call :section "System information"
call :capture systeminfo.exe
if not errorlevel 1 goto system_information_done
echo (systeminfo gave nothing; from wmic:)
call :wmic os Caption Version BuildNumber InstallDate LastBootUpTime RegisteredUser Organization SystemDirectory Locale
if not errorlevel 1 goto system_information_done
echo (wmic gave nothing; from reg query:)
call :capture reg.exe query "HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion"
if not errorlevel 1 goto system_information_done
echo (no answer from systeminfo, wmic or reg query)
call :missed "system information"
:system_information_done

call :section "Network configuration"
call :capture hostname.exe
if errorlevel 1 call :missed "host name"
call :capture ipconfig.exe /all
if errorlevel 1 call :missed "network configuration"

call :section "Environment"
call :environment
if errorlevel 1 call :missed "environment"

call :section "Running services"
call :capture net.exe start
if errorlevel 1 call :missed "services"

call :section "Running processes"
call :capture tasklist.exe
if not errorlevel 1 goto running_processes_done
echo (tasklist gave nothing; from wmic:)
rem Where each property is a call of its own, the names alone.
if defined tovcheck_wmic_list (call :wmic process Name ProcessId ParentProcessId WorkingSetSize) else (call :wmic process Name)
if not errorlevel 1 goto running_processes_done
echo (no answer from tasklist or wmic)
call :missed "running processes"
:running_processes_done

call :section "Summary"
set "tovcheck_code=0"
if defined tovcheck_missed (
  echo Not collected   : %tovcheck_missed%
  set "tovcheck_code=1"
) else (
  echo Not collected   : nothing
)
call :exit_code_line

echo.
echo ==================== End of system check ====================
endlocal & exit /b %tovcheck_code%

rem ---- helpers ----------------------------------------------------------
rem Their arguments are the constants of the calls above, never a value of
rem the environment.

:section
echo.
echo ==================== %~1 ====================
exit /b 0

:exit_code_line
echo Exit code       : %tovcheck_code%
exit /b 0

rem :missed WHAT records that WHAT could not be collected.
:missed
if defined tovcheck_missed (set "tovcheck_missed=%tovcheck_missed%, %~1") else (set "tovcheck_missed=%~1")
exit /b 0

rem True when the program is found on the PATH.
:have
for %%i in (%1) do if "%%~$PATH:i"=="" exit /b 1
exit /b 0

rem :capture PROGRAM ARGUMENTS... shows what the program prints, line by
rem line; exit code 1 when it is missing or prints nothing.
:capture
call :have %1
if errorlevel 1 (
  echo ^(%~1 is not available^)
  exit /b 1
)
set "tovcheck_any="
for /f "delims=" %%l in ('%* 2^>nul') do (
  echo.%%l
  set "tovcheck_any=1"
)
if defined tovcheck_any exit /b 0
exit /b 1

rem :wmic ALIAS PROPERTY... shows the properties as "Property=value" lines:
rem in one call with /format:list, or one call per property where wmic
rem writes columns instead (they run together). Exit code 1 when wmic is
rem missing or gives nothing.
:wmic
call :have wmic.exe
if errorlevel 1 (
  echo ^(wmic.exe is not available^)
  exit /b 1
)
setlocal
set "tovcheck_any="
set "tovcheck_alias=%~1"
set "tovcheck_properties="
:wmic_properties
shift
if "%~1"=="" goto wmic_query
if defined tovcheck_wmic_list (
  if defined tovcheck_properties (set "tovcheck_properties=%tovcheck_properties%^,%~1") else (set "tovcheck_properties=%~1")
) else (
  call :wmic_column %tovcheck_alias% %~1
)
goto wmic_properties
:wmic_query
if defined tovcheck_properties for /f "delims=" %%l in ('wmic.exe %tovcheck_alias% get %tovcheck_properties% /format:list 2^>nul') do (
  echo.%%l
  set "tovcheck_any=1"
)
if defined tovcheck_any (endlocal & exit /b 0)
endlocal & exit /b 1

rem :wmic_column ALIAS PROPERTY: the column of one property, its header
rem line left out.
:wmic_column
for /f "skip=1 delims=" %%l in ('wmic.exe %1 get %2 2^>nul') do (
  echo.%2=%%l
  set "tovcheck_any=1"
)
exit /b 0

rem The environment, without this script's own variables. Its values are
rem shown only masked: without cscript to mask them they are not shown.
:environment
setlocal
set "tovcheck_missed="
set "tovcheck_wmic_list="
set "tovcheck_any="
call :have cscript.exe
if errorlevel 1 (
  echo ^(cscript.exe is not available: the environment is not listed, its values could not be masked^)
  exit /b 1
)
if not exist "%~dp0TOVCheckSystem.js" (
  echo ^(TOVCheckSystem.js is not beside this script: the environment is not listed^)
  exit /b 1
)
cscript.exe //nologo "%~dp0TOVCheckSystem.js"
if errorlevel 1 exit /b 1
exit /b 0
