# bash completion for sorvane-cli (generated from its option table)
_sorvane_cli_takes_value()
{
    case " --find --replace " in
        *" $1 "*) return 0 ;;
    esac
    return 1
}
_sorvane_cli()
{
    local cur=${COMP_WORDS[COMP_CWORD]} i word
    local prev=${COMP_WORDS[COMP_CWORD-1]} before=${COMP_WORDS[COMP_CWORD-2]}
    COMPREPLY=()
    if _sorvane_cli_takes_value "$prev" || { [[ $prev == = ]] && _sorvane_cli_takes_value "$before"; }; then
        return 0
    fi
    # Options come before the first file name.
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        [[ $word == -- ]] && break
        [[ $word == --* || $word == = || " -0 " == *" $word "* ]] && continue
        _sorvane_cli_takes_value "${COMP_WORDS[i-1]}" && continue
        [[ ${COMP_WORDS[i-1]} == = ]] && _sorvane_cli_takes_value "${COMP_WORDS[i-2]}" && continue
        break
    done
    if ((i == COMP_CWORD)) && [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "--case-sensitive --whole-word --regex --backup --dynamic-variables --find --replace --dry-run --keep-line-endings --json --quiet --null -0 --help --version " -- "$cur")
        return 0
    fi
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}
complete -o filenames -F _sorvane_cli sorvane-cli
