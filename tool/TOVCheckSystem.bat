@echo off
rem TOVCheckSystem.bat: the system check that quorvane runs (argument
rem "console") and records in quorvane.log. It lists what a support
rem engineer asks for first: system, hardware, memory, disks, network,
rem environment, services and processes. Every program is looked up on the
rem PATH first, so that a missing one is reported instead of failing, and
rem only plain cmd is used, so that it runs under Wine's cmd as well.
setlocal

echo ==================== System check ====================
echo Started         : %DATE% %TIME%
echo Mode            : %~1
echo Computer        : %COMPUTERNAME%
echo User            : %USERDOMAIN%\%USERNAME%

call :section "Operating system"
ver
call :wmic os get Caption,Version,BuildNumber,OSArchitecture,LastBootUpTime
echo Windows folder  : %SystemRoot%

call :section "Hardware"
echo Processors      : %NUMBER_OF_PROCESSORS%
echo Architecture    : %PROCESSOR_ARCHITECTURE%
echo Processor       : %PROCESSOR_IDENTIFIER%
call :wmic cpu get Name,NumberOfCores,NumberOfLogicalProcessors,MaxClockSpeed
call :wmic computersystem get Manufacturer,Model,SystemType

call :section "Memory"
call :wmic computersystem get TotalPhysicalMemory
call :wmic os get TotalVisibleMemorySize,FreePhysicalMemory,TotalVirtualMemorySize,FreeVirtualMemory

call :section "Disks"
call :wmic logicaldisk get DeviceID,DriveType,FileSystem,Size,FreeSpace,VolumeName

call :section "System information"
call :run systeminfo.exe systeminfo

call :section "Network configuration"
call :run hostname.exe hostname
call :run ipconfig.exe ipconfig /all

call :section "Environment"
rem Values of names that look like secrets are masked: the log is shared.
for /f "tokens=1* delims==" %%a in ('set') do call :variable "%%a" "%%b"

call :section "Running services"
call :run net.exe net start

call :section "Running processes"
call :run tasklist.exe tasklist

echo.
echo ==================== End of system check ====================
endlocal
exit /b 0

rem ---- helpers ----------------------------------------------------------

:section
echo.
echo ==================== %~1 ====================
exit /b 0

rem True when the program is found on the PATH.
:have
for %%i in (%1) do if "%%~$PATH:i"=="" exit /b 1
exit /b 0

rem :run program command... runs the command when the program exists.
:run
setlocal
call :have %1
if errorlevel 1 (
  echo ^(%1 is not available^)
  exit /b 0
)
shift
set "command="
:run_args
if "%~1"=="" goto run_now
set "command=%command% %1"
shift
goto run_args
:run_now
%command%
endlocal
exit /b 0

rem :wmic alias get fields... through for /f, which turns the UTF-16 that
rem wmic writes into a pipe into plain text.
:wmic
call :have wmic.exe
if errorlevel 1 (
  echo ^(wmic.exe is not available^)
  exit /b 0
)
setlocal enabledelayedexpansion
set "query=wmic %*"
for /f "tokens=*" %%l in ('!query!') do echo %%l
endlocal
exit /b 0

:variable
setlocal
set "name=%~1"
set "value=%~2"
set "masked="
if /i not "%name:PASSWORD=%"=="%name%" set "masked=1"
if /i not "%name:PASSWD=%"=="%name%" set "masked=1"
if /i not "%name:TOKEN=%"=="%name%" set "masked=1"
if /i not "%name:SECRET=%"=="%name%" set "masked=1"
if /i not "%name:KEY=%"=="%name%" set "masked=1"
if /i not "%name:CREDENTIAL=%"=="%name%" set "masked=1"
if defined masked set "value=********"
setlocal enabledelayedexpansion
echo !name!=!value!
endlocal
endlocal
exit /b 0
