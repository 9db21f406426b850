#!/bin/sh
# TOVCheckSystem.bat (POSIX): the system check that quorvane runs through
# /bin/sh (argument "console") and records in quorvane.log. It lists what a
# support engineer asks for first: system, hardware, memory, disks, network,
# environment, services and processes. It is installed under the batch
# file's name because that is the name the program looks for. Every command
# is looked up first, so that a missing one is reported instead of failing.

have() {
    command -v "$1" >/dev/null 2>&1
}

missing() {
    echo "($1 is not available)"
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
if [ -r /etc/os-release ]; then show /etc/os-release; elif [ -r /usr/lib/os-release ]; then show /usr/lib/os-release; fi
if have uptime; then uptime; fi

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
if have lsblk; then lsblk; fi

section "Network configuration"
if have hostname; then hostname; fi
if have ip; then
    ip addr
    ip route
elif have ifconfig; then
    ifconfig -a
    if have netstat; then netstat -rn; fi
else
    missing "ip and ifconfig"
fi
if [ -r /etc/resolv.conf ]; then show /etc/resolv.conf; fi

section "Environment"
# Values of names that look like secrets are masked: the log is shared with
# support. awk reads the environment itself, so a value that spans lines
# stays one entry.
if have awk; then
    awk 'BEGIN {
        for (name in ENVIRON) {
            value = ENVIRON[name]
            if (toupper(name) ~ /PASSWORD|PASSWD|TOKEN|SECRET|KEY|CREDENTIAL/)
                value = "********"
            print name "=" value
        }
    }' | { if have sort; then sort; else cat; fi; }
else
    echo "(awk is not available: the environment is not listed)"
fi

section "Running services"
if have systemctl && systemctl list-units --type=service --state=running --no-pager --no-legend 2>/dev/null; then
    :
elif have service; then
    service --status-all 2>&1
else
    echo "(no service manager found)"
fi

section "Running processes"
if have ps; then
    ps -eo pid,ppid,user,pcpu,pmem,etime,comm 2>/dev/null || ps
else
    missing ps
fi

echo
echo "==================== End of system check ===================="
exit 0
