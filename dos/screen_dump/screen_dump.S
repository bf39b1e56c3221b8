# screen.com: a test helper run after another program in the same DOS
# session. It writes what that program left on the text screen: the 4000
# bytes at B800h:0000, then the cursor column and row of page 0 from the
# BIOS data area, to SCREEN.BIN.
    .arch i8086
    .code16
    .text
    .globl _start
_start:                          # a .COM program: CS = DS = ES = SS = PSP
    mov $0x3C00, %ax             # INT 21h AH=3Ch: create SCREEN.BIN
    xor %cx, %cx
    mov $file_name, %dx
    int $0x21
    jc done
    mov %ax, %bx                 # the handle, for every call below
    push %ds
    mov $0x0040, %ax             # BIOS data area: cursor of page 0 at 50h
    mov %ax, %ds
    mov 0x50, %ax
    pop %ds
    mov %ax, cursor
    push %ds
    mov $0xB800, %ax
    mov %ax, %ds
    xor %dx, %dx
    mov $4000, %cx
    mov $0x40, %ah               # INT 21h AH=40h: write CX bytes from DS:DX
    int $0x21
    pop %ds
    mov $cursor, %dx
    mov $2, %cx
    mov $0x40, %ah
    int $0x21
    mov $0x3E, %ah               # close
    int $0x21
done:
    mov $0x4C00, %ax
    int $0x21

file_name:
    .asciz "SCREEN.BIN"
cursor:
    .word 0
