#!/bin/sh
# TOVCheckSystem.bat (POSIX): the system check that quorvane runs through
# /bin/sh (argument "console") and records in quorvane.log. It lists what a
# support engineer asks for first: system, hardware, memory, disks, network,
# environment, services and processes. It is installed under the batch
# file's name because that is the name the program looks for. Every command
# is looked up first, so that a missing one is reported instead of failing.
#
# The environment is listed with each value masked by the library's rule:
# the whole value when the name marks a secret, and the password of every
# URL ("scheme://user:password@") in any value. A value that spans lines is
# written with each further line beginning with "    | ", so that it cannot
# read like another variable.
#
# The end states what could not be collected and the exit code: 0 when
# everything was, 1 when something was not.

# What could not be collected, in order; a name of our own, which is not
# exported to the programs the script runs.
_tovcheck_missed=""

# note WHAT: WHAT could not be collected.
note() {
    if [ -z "$_tovcheck_missed" ]; then
        _tovcheck_missed=$1
    else
        _tovcheck_missed="$_tovcheck_missed, $1"
    fi
}

have() {
    command -v "$1" >/dev/null 2>&1
}

missing() {
    echo "($1 is not available)"
    note "$1"
}

section() {
    echo
    echo "==================== $1 ===================="
}

# show FILE: the file's content when it can be read.
show() {
    if [ -r "$1" ] && have cat; then
        cat "$1"
    else
        echo "($1 cannot be read)"
        note "$1"
    fi
}

echo "==================== System check ===================="
if have date; then
    echo "Started         : $(date)"
fi
echo "Mode            : ${1:-}"
if have id; then
    echo "User            : $(id)"
fi

section "Operating system"
if have uname; then uname -a; else missing uname; fi
if [ -r /etc/os-release ]; then show /etc/os-release; elif [ -r /usr/lib/os-release ]; then show /usr/lib/os-release; else
    echo "(no os-release file)"
    note "os-release"
fi
if have uptime; then uptime; else missing uptime; fi

section "Hardware"
if have lscpu; then
    lscpu
elif [ -r /proc/cpuinfo ] && have grep && have sort && have uniq; then
    grep -E '^(model name|vendor_id|cpu cores|siblings|cpu MHz)' /proc/cpuinfo | sort | uniq -c
else
    show /proc/cpuinfo
fi

section "Memory"
if have free; then free -h; else show /proc/meminfo; fi

section "Disks"
if have df; then df -h; else missing df; fi
if have lsblk; then lsblk; else missing lsblk; fi

section "Network configuration"
if have hostname; then hostname; else missing hostname; fi
if have ip; then
    ip addr
    ip route
elif have ifconfig; then
    ifconfig -a
    if have netstat; then netstat -rn; else missing netstat; fi
else
    missing "ip and ifconfig"
fi
if [ -r /etc/resolv.conf ]; then show /etc/resolv.conf; else
    echo "(no /etc/resolv.conf)"
    note "/etc/resolv.conf"
fi

section "Environment"
# awk reads the environment itself, so a value that spans lines stays one
# entry, and nothing of a value passes through the shell.
if have awk; then
    awk '
    function secret(name,    u) {
        u = toupper(name)
        if (u == "PWD" || u == "OLDPWD")
            return 0
        return u ~ /PASS|PWD|TOKEN|SECRET|KEY|AUTH|CREDENTIAL|COOKIE|SESSION/ || u ~ /_PAT$/ || u == "PAT"
    }
    # The password of each "scheme://user:password@": up to the last "@"
    # before a "/" or a blank ends the authority.
    function urls(v,    out, m, at, user) {
        out = ""
        while (match(v, /[A-Za-z0-9+.-]+:\/\/[^:\/@ \t\n\r\f\v]*:[^\/ \t\n\r\f\v]*@/)) {
            m = substr(v, RSTART, RLENGTH)
            at = index(m, "://") + 2
            user = index(substr(m, at + 1), ":")
            out = out substr(v, 1, RSTART - 1) substr(m, 1, at + user) "********@"
            v = substr(v, RSTART + RLENGTH)
        }
        return out v
    }
    BEGIN {
        n = 0
        for (name in ENVIRON)
            names[++n] = name
        # By name; POSIX awk has no sort of its own.
        for (i = 2; i <= n; i++) {
            x = names[i]
            for (j = i - 1; j >= 1 && names[j] > x; j--)
                names[j + 1] = names[j]
            names[j + 1] = x
        }
        for (i = 1; i <= n; i++) {
            name = names[i]
            value = ENVIRON[name]
            if (secret(name))
                value = value == "" ? "" : "********"
            else
                value = urls(value)
            k = split(value, lines, "\n")
            print name "=" (k > 0 ? lines[1] : "")
            for (l = 2; l <= k; l++)
                print "    | " lines[l]
        }
    }'
else
    echo "(awk is not available: the environment is not listed)"
    note "environment"
fi

section "Running services"
if have systemctl && systemctl list-units --type=service --state=running --no-pager --no-legend 2>/dev/null; then
    :
elif have service; then
    service --status-all 2>&1
else
    echo "(no service manager found)"
    note "services"
fi

section "Running processes"
# User processes one a line; the kernel's threads (kthreadd, PID 2, and its
# children) only as a count: there are hundreds of them and they say little.
if have ps && have awk && ps -eo pid,ppid,user,pcpu,pmem,etime,comm >/dev/null 2>&1; then
    ps -eo pid,ppid,user,pcpu,pmem,etime,comm | awk '
        NR == 1 { print; next }
        $1 == 2 || $2 == 2 { kernel++; next }
        { print }
        END { print "Kernel threads  : " (kernel + 0) " (not listed)" }'
elif have ps; then
    ps
    echo "(kernel threads are not told apart: ps -eo or awk is missing)"
    note "process details"
else
    missing ps
fi

section "Summary"
if [ -z "$_tovcheck_missed" ]; then
    echo "Not collected   : nothing"
    _tovcheck_code=0
else
    echo "Not collected   : $_tovcheck_missed"
    _tovcheck_code=1
fi
echo "Exit code       : $_tovcheck_code"

echo
echo "==================== End of system check ===================="
exit "$_tovcheck_code"
